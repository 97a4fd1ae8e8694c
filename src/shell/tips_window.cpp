/*
 * Shows numbered tips one at a time in a small window that stays on top, with buttons to step
 * through them and a box for showing them at start. Each tip is a row of a constant table, turned
 * into a line of HTML with a picture cell and a text cell. ShowTip is the one place that changes
 * the page: it sets the current number, the HTML and the state of both step buttons together. The
 * box's setting is not stored here but passed to the StoreShowAtStart callback, and a failed store
 * puts the box back.
 */
#include "shell/tips_window.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

namespace urbis::shell {

namespace {

// Both strings are source texts for translation. QT_TRANSLATE_NOOP only marks them for extraction
// and the lookup happens in TextCell, so the context named in each row must stay the class's full
// name or tr() finds no translation. Tip n is row n - 1 and its picture is named clue n, so moving
// a row means renaming pictures and changing the number in the title. The table is sized by
// kTipCount: a row too many does not compile, but a row too few leaves null strings in the last
// tips.
struct TTip {
    const char* title;
    const char* body;
};

// The titles as the program has always shown them, then the body of each;
// shown through tr().
const TTip kTips[TfrmClues::kTipCount] = {
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "1. ОБНОВЛЕНИЯ Урбис "),
     QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "Справочник выходит новыми выпусками: установите новый выпуск программы или замените папку города. "
     "Ваши заметки, закладки и избранное хранятся отдельно и останутся на месте.")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "2.   Чтобы найти организации по сфере деятельности:"),
     QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "перейдите в рубрикатор и наберите название рубрики, например «кафе», «банки» или «автосалоны». "
     "Рубрики с подходящими словами останутся в дереве; выберите нужную, и список покажет её организации.")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "3. Чтобы найти организацию по названию, адресу:"),
     QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "откройте раздел «Поиск» на правой панели (или нажмите Ctrl+F) и наберите слова названия — список "
     "следует за набором. Улица и дом, телефон и e-mail — под кнопкой «Адрес…»; затем «Найти».")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "4. Чтобы посмотреть маршруты транспортных средств:"),
     QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "откройте раздел «Транспорт» на верхней правой панели. Там можно выбрать маршрут и показать его на "
     "карте или найти проезд между двумя остановками с пересадкой.")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "5. Блокнот"),
     QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "Избранное: щёлкните правой кнопкой по открытой карточке организации. Заметки: щёлкните правой "
     "кнопкой по карте. Закладки: «+» добавляет вид карты, «-» удаляет выбранную.")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "6. Недвижимость "),
     QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "В разделе «Недвижимость» собраны текущие предложения о продаже и аренде: выберите условия поиска, и "
     "найденные объекты будут отмечены на карте.")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "7. Для того чтобы получить информацию об объекте:"),
     QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "наведите на него указатель мыши и нажмите левую кнопку. Для здания откроется его карточка: адрес, "
     "этажность, организации и фотографии.")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "8. Чтобы просмотреть информацию об организации:"),
     QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "наведите указатель на название организации в списке или на любой из её значков на карте и нажмите "
     "левую кнопку мыши.")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "9. Чтобы измерить расстояние на карте:"),
     QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "нажмите кнопку с линейкой, щелчком левой кнопки задайте начало и ведите указатель по карте — "
     "расстояние показывается на ходу. Помните: карта не предназначена для точных геодезических измерений.")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "10. Чтобы посмотреть весь город:"), QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "нажмите на панели инструментов кнопку «Разместить карту по центру».")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "11. Чтобы увеличить часть карты:"), QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "нажмите на панели инструментов кнопку «Увеличить/уменьшить карту»: левая кнопка мыши увеличивает, правая уменьшает. Колесо мыши и PgUp/PgDn делают то же.")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "12. Объёмный вид и сглаживание:"),
     QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "объёмный вид показывает здания с их высотой на крупных масштабах, сглаживание делает линии и надписи "
     "карты ровнее. На медленных компьютерах сглаживание лучше отключить в настройках.")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "13. Чтобы поставить заметку:"),
     QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "выделите объект, щёлкните правой кнопкой мыши, выберите «Поставить заметку» и введите текст. Все "
     "заметки можно найти в разделе «Блокнот», на вкладке заметок.")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "14. Чтобы скрыть логотипы на карте:"), QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "щёлкните правой кнопкой мыши по карте и выберите «Скрыть логотипы на карте».")},
    {QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "15. Настройки:"),
     QT_TRANSLATE_NOOP("urbis::shell::TfrmClues", "цвета, масштабы, объёмный вид и показ этих советов при запуске меняются в окне настроек: кнопка "
     "«Настройки» на верхней панели инструментов.")},
};

}  // namespace

// The src is a bare name, "clue3" for tip 3, which the browser finds among the resources the
// constructor added to its document. The size is given here, so a picture of another size is
// scaled to it; its 130 pixels fit the 135-wide column of ShowTip. The number is used as it comes,
// so the caller keeps it in range.
QString TfrmClues::PictureCell(int n) {
    return QStringLiteral("<font color=\"#2B60DE\"><img width=\"130\" height=\"150\" src=\"clue%1\"></font>").arg(n);
}

// Numbers from outside are clamped before they index the table: 0 gives the first tip, anything
// past the end the last. The translated texts are escaped, so a < or & in them shows as itself and
// cannot break the table around the cell.
QString TfrmClues::TextCell(int n) {
    const TTip& tip = kTips[std::clamp(n, 1, kTipCount) - 1];
    return QStringLiteral("<font color=\"#2B60DE\"><B>") + tr(tip.title).toHtmlEscaped() +
           QStringLiteral("</B></font><BR><font color=\"#41A317\">") + tr(tip.body).toHtmlEscaped() +
           QStringLiteral("</font>");
}

// CustomizeWindowHint with only the title hint leaves the title bar without its usual buttons, so
// the window carries a close button of its own. The order below matters in two places: the
// pictures are added before the first ShowTip, which already refers to clue1, and the buttons
// exist before it, since ShowTip enables and disables them.
TfrmClues::TfrmClues(const std::map<QString, QImage>& pictures, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmClues"));
    setWindowTitle(tr("Справочная система Урбис"));
    setFixedSize(495, 251);

    m_grid = new QTextBrowser;
    m_grid->setObjectName(QStringLiteral("Clues"));
    // With both bars off and the window's size fixed, no bar offers the rest of a tip that is too
    // long, so new texts and translations have to fit the page.
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click on a link must not make the browser leave the tip for another page.
    m_grid->setOpenLinks(false);
    m_grid->setFrameShape(QFrame::NoFrame);
    // The pictures are named in the cells and come from the set, never from files.
    for (int n = 1; n <= kTipCount; ++n) {
        // The map's key serves as the resource's address too, so it has to match the src written
        // by PictureCell letter for letter. A tip without a picture in the set is skipped here and
        // still shows its text.
        const auto it = pictures.find(QStringLiteral("clue%1").arg(n));
        if (it != pictures.end())
            m_grid->document()->addResource(QTextDocument::ImageResource, QUrl(it->first), it->second);
    }

    m_showAtStart = new QCheckBox(tr("Показывать при запуске"));
    m_showAtStart->setObjectName(QStringLiteral("tefxCheckBox1"));
    m_previous = new QPushButton(tr("Предыдущий совет"));
    m_previous->setObjectName(QStringLiteral("sSpeedButton4"));
    m_next = new QPushButton(tr("Следующий совет"));
    m_next->setObjectName(QStringLiteral("sSpeedButton5"));
    auto* close = new QPushButton(tr("Закрыть"));
    close->setObjectName(QStringLiteral("TeSpeedButton1"));
    // In a dialog an auto-default button is pressed by Enter; with this off for all three, Enter
    // neither turns the page nor closes the window.
    for (QPushButton* b : {m_previous, m_next, close}) b->setAutoDefault(false);

    // The box on a line of its own: beside the three buttons it would not fit the window's width.
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(m_previous);
    bar->addWidget(m_next);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    // The stretch of 1 gives the browser all the height that the box and the buttons leave.
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_showAtStart);
    layout->addLayout(bar);

    connect(m_next, &QPushButton::clicked, this, &TfrmClues::Next);
    connect(m_previous, &QPushButton::clicked, this, &TfrmClues::Previous);
    // Closing only hides the window: the object lives on, and shown again it has the same tip and
    // the same state of the box.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    // Uses clicked, not toggled: clicked comes from the user's action alone, so neither
    // SetShowAtStart nor the step back after a failed store starts another store.
    connect(m_showAtStart, &QCheckBox::clicked, this, &TfrmClues::ShowAtStartClicked);

    // The default way to report a failure, which the owner can replace. ShowAtStartClicked calls
    // it without testing it, so a replacement must not be empty.
    TellUser = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
    m_previous->setEnabled(false);
    ShowTip(1);
    // Centres on the part of the screen that panels leave free. On a free area of 1920x1080 the
    // centres are (959, 539) and (247, 125), so the window goes to (712, 414). Without a screen it
    // stays where the system puts it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Keeps m_current between 1 and kTipCount, which Next, Previous and PictureCell rely on.
void TfrmClues::ShowTip(int n) {
    m_current = std::clamp(n, 1, kTipCount);
    // Two cells of one row: the picture column 135 wide, the text beside it.
    // The text cell takes what the picture leaves of the browser's width, so
    // that its lines wrap inside the window rather than run past its edge.
    m_grid->setHtml(QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\"><tr><td width=\"135\" valign=\"top\">") +
                    PictureCell(m_current) + QStringLiteral("</td><td valign=\"top\">") + TextCell(m_current) +
                    QStringLiteral("</td></tr></table>"));
    // Set from the clamped number, so at the first tip only the way forward is open and at the
    // last only the way back.
    m_previous->setEnabled(m_current > 1);
    m_next->setEnabled(m_current < kTipCount);
}

// Stops at the last tip instead of going round to the first; a call made there past the disabled
// button does nothing.
void TfrmClues::Next() {
    if (m_current < kTipCount) ShowTip(m_current + 1);
}

void TfrmClues::Previous() {
    if (m_current > 1) ShowTip(m_current - 1);
}

// Only shows a setting that is already stored: setChecked sends no clicked, so nothing is written
// back.
void TfrmClues::SetShowAtStart(bool on) { m_showAtStart->setChecked(on); }
bool TfrmClues::ShowAtStart() const { return m_showAtStart->isChecked(); }

// The box has already changed when this runs, and `on` is its new state. If the user clears it and
// the store returns false, it is ticked again, so that it shows what is really stored. This
// happens before the message, which by default blocks until it is dismissed. With no
// StoreShowAtStart set, the box simply keeps the new state.
void TfrmClues::ShowAtStartClicked(bool on) {
    if (!StoreShowAtStart || StoreShowAtStart(on)) return;
    m_showAtStart->setChecked(!on);
    TellUser(tr("Не удалось сохранить настройку показа советов."));
}

}  // namespace urbis::shell
