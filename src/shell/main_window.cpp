/*
 * Builds the main window and ties the map to the menus, the directory column, the banners, the
 * mini-map and the building card. The constructor makes the widgets first, then the menus and the
 * map's callbacks, which use those widgets. City data comes later through MakeDataModule, so m_dm
 * is null until then. Mouse and wheel input reaches the window through callbacks on the map
 * widget, while menu commands change the view, the options or m_city.State and then ask for a
 * redraw. Enter shows the window and starts the timers; a close goes through ExitProgram, which
 * lets the window go only at its end.
 */
#include "shell/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSplitter>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <optional>

#include "common/command_line.h"
#include "directory/firm_list.h"
#include "directory/notebook.h"
#include "directory/photos.h"
#include "directory/pictures.h"
#include "directory/rubricator.h"
#include "directory/search_panel.h"
#include "directory/share_texts.h"
#include "directory/zamet.h"
#include "map/model/categories.h"
#include "map/model/cp1251.h"
#include "shell/app_paths.h"
#include "shell/exit_window.h"
#include "shell/settings_dialog.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a global function. The call makes
// sure the built-in icons are registered even when they are linked from a static library.
static void InitShellResources() { Q_INIT_RESOURCE(icons); }

namespace urbis::shell {

namespace {

// Red is in the lowest byte: 0xFF8040 gives red 64, green 128 and blue 255. The top byte is
// dropped.
QColor FromTColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The inverse of FromTColor: red 64, green 128 and blue 255 give 0xFF8040. Alpha is lost. The
// shifts bind tighter than |, so they need no brackets.
int32_t ToTColor(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

// One of our SVG pictures drawn at an icon's size for the screen's density,
// here rather than by Qt's SVG icon plugin: that is one package less to be
// missing, and no plugin to load at start.
QIcon SvgIcon(const QString& file, int size) {
    const qreal dpr = qApp->devicePixelRatio();
    // Made in device pixels: size 28 at a density of 1.5 gives a pixmap of 42 by 42.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.fill(Qt::transparent);
    QSvgRenderer svg(file);
    // A picture without a size of its own fills the square; others keep their proportions and are
    // centred. A 24 by 12 picture in 42 pixels is drawn 42 by 21, moved down by 10.5.
    QSizeF drawn = svg.defaultSize().isEmpty() ? QSizeF(pixmap.size()) : QSizeF(svg.defaultSize());
    drawn.scale(pixmap.size(), Qt::KeepAspectRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(QPointF((pixmap.width() - drawn.width()) / 2, (pixmap.height() - drawn.height()) / 2), drawn));
    p.end();
    // Set only after the painting: with the density set earlier the painter would count in logical
    // units, and the rectangle above, reckoned in device pixels, would come out too large.
    pixmap.setDevicePixelRatio(dpr);
    return QIcon(pixmap);
}

// A tool button with one of our own pictures (":/urbis/icons/NAME.svg", or a cursor's).
QToolButton* ToolButton(const QString& picture, const QString& hint) {
    constexpr int kIconSize = 28;
    auto* b = new QToolButton;
    b->setIcon(SvgIcon(picture.startsWith(QLatin1Char(':')) ? picture
                                                            : QStringLiteral(":/urbis/icons/") + picture + QStringLiteral(".svg"),
                       kIconSize));
    b->setIconSize(QSize(kIconSize, kIconSize));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setMinimumSize(40, 40);
    return b;
}

}  // namespace

TMainWindow::TMainWindow(QWidget* parent) : QMainWindow(parent) {
    // Comes before BuildLayout, whose buttons draw their icons from these resources.
    InitShellResources();
    // The start adds the city and its date once it has read them.
    setWindowTitle(tr("Урбис"));
    setMinimumSize(1010, 600);
    // This has to come first: BuildMenus already reads m_karta through PrepareMapMenu, and WireMap
    // hangs its callbacks on it.
    BuildLayout();
    BuildMenus();
    WireMap();
}

TMainWindow::~TMainWindow() {
    // Members are destroyed before the child widgets, which the QObject base deletes last. The
    // painter and the mini-map therefore drop their pointers here, while everything still exists.
    m_karta->Painter().SetMpxMapIcon(nullptr);
    m_miniMap->SetMap(nullptr);
    m_dm.reset();  // closes every table before the map goes
    CleanPrivateTemp();
}

// ---- layout ----------------------------------------------------------------------------------

void TMainWindow::BuildLayout() {
    auto* central = new QWidget;
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Left: the tool strip over the map.
    auto* left = new QWidget;
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    auto* strip = new QFrame;
    strip->setFixedHeight(48);
    strip->setFrameShape(QFrame::StyledPanel);
    auto* tools = new QHBoxLayout(strip);
    tools->setContentsMargins(4, 2, 4, 2);
    // The VIP banner lies in the middle of the strip, over its stretch.
    auto* vip = new QLabel(strip);
    vip->setObjectName(QStringLiteral("VIPBANNER"));
    vip->setFixedSize(180, 41);
    // QT_TRANSLATE_NOOP only marks a hint for translation and leaves the Russian text in the
    // table; tr() translates it when the button is made. The context written here has to be the
    // class's full name, because that is where tr() looks.
    const std::pair<TInstrument, std::pair<const char*, const char*>> instruments[] = {
        {iPick, {":/urbis/cursors/pointer.svg", QT_TRANSLATE_NOOP("urbis::shell::TMainWindow", "Выбрать объект")}},
        {iDragMap, {":/urbis/cursors/hand.svg", QT_TRANSLATE_NOOP("urbis::shell::TMainWindow", "Переместить карту")}},
        {iLinza, {":/urbis/cursors/lens.svg", QT_TRANSLATE_NOOP("urbis::shell::TMainWindow", "Увеличить/уменьшить карту")}},
        {iMeasure, {":/urbis/cursors/ruler.svg", QT_TRANSLATE_NOOP("urbis::shell::TMainWindow", "Измерить расстояние")}},
    };
    for (const auto& [instrument, text] : instruments) {
        QToolButton* b = ToolButton(QString::fromUtf8(text.first), tr(text.second));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        // The capture copies the loop's binding, so each button keeps its own instrument after the
        // loop has moved on.
        connect(b, &QToolButton::clicked, this, [this, instrument = instrument] { ChooseInstrument(instrument); });
        tools->addWidget(b);
        m_instrumentButtons[instrument] = b;
    }
    m_instrumentButtons[iPick]->setChecked(true);
    QToolButton* mini = ToolButton(QStringLiteral("minimap"), tr("Миникарта"));
    connect(mini, &QToolButton::clicked, this, [this] { SetMiniMapVisible(!m_miniWindow->isVisible()); });
    tools->addWidget(mini);
    QToolButton* centre = ToolButton(QStringLiteral("centre"), tr("Разместить карту по центру"));
    connect(centre, &QToolButton::clicked, this, [this] {
        TDataMap& map = m_karta->Map();
        // An empty map has no extent to fit the view to.
        if (map.ObjectCount() == 0) return;
        m_karta->View().FitRect(map.MinX(), map.MinY(), map.MaxX(), map.MaxY());
        m_karta->RequestRedraw();
    });
    tools->addWidget(centre);
    tools->addStretch();
    QToolButton* settings = ToolButton(QStringLiteral("settings"), tr("Настройки"));
    connect(settings, &QToolButton::clicked, this, [this] { ShowSettings(); });
    tools->addWidget(settings);
    QToolButton* print = ToolButton(QStringLiteral("print"), tr("Печать"));
    print->setObjectName(QStringLiteral("tefxSpeedButton11"));
    connect(print, &QToolButton::clicked, this, [this] { PrintMap(*m_karta, this); });
    tools->addWidget(print);
    QToolButton* update = ToolButton(QStringLiteral("update"), tr("Обновление"));
    update->setObjectName(QStringLiteral("UpdateButton"));
    connect(update, &QToolButton::clicked, this, &TMainWindow::ShowUpdateHelp);
    tools->addWidget(update);
    QToolButton* help = ToolButton(QStringLiteral("help"), tr("Справка"));
    connect(help, &QToolButton::clicked, this, &TMainWindow::ShowHelp);
    tools->addWidget(help);
    leftColumn->addWidget(strip);
    // The buttons above read m_karta only when they are clicked, so it can be made after them.
    m_karta = new TMapWidget;
    m_karta->setObjectName(QStringLiteral("Karta"));
    m_focus = new TMapFocus(*m_karta, this);
    // Texts, pictures and notes wait while a flight runs.
    m_focus->OnFlying = [this](bool flying) { m_city.State.Flying = flying; };
    leftColumn->addWidget(m_karta, 1);
    row->addWidget(left, 1);

    // Right: the directory column with its five sections.
    auto* column = new QFrame;
    column->setFixedWidth(297);
    column->setFrameShape(QFrame::StyledPanel);
    auto* rightColumn = new QVBoxLayout(column);
    rightColumn->setContentsMargins(2, 2, 2, 2);
    rightColumn->setSpacing(2);
    auto* sections = new QFrame;
    sections->setFixedHeight(58);
    auto* sectionRow = new QHBoxLayout(sections);
    sectionRow->setContentsMargins(0, 0, 0, 0);
    // The number is what SetSection receives, and in this table it is also the button's place in
    // m_sectionButtons. A changed order would break that match.
    const std::pair<int, std::pair<const char*, const char*>> kSections[] = {
        {0, {"rubricator", QT_TRANSLATE_NOOP("urbis::shell::TMainWindow", "Рубрикатор")}}, {1, {"search", QT_TRANSLATE_NOOP("urbis::shell::TMainWindow", "Поиск")}}, {2, {"transport", QT_TRANSLATE_NOOP("urbis::shell::TMainWindow", "Транспорт")}},
        {3, {"notebook", QT_TRANSLATE_NOOP("urbis::shell::TMainWindow", "Блокнот")}},     {4, {"realestate", QT_TRANSLATE_NOOP("urbis::shell::TMainWindow", "Недвижимость")}}};
    for (const auto& [section, text] : kSections) {
        QToolButton* b = ToolButton(QString::fromUtf8(text.first), tr(text.second));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setMinimumSize(52, 52);
        connect(b, &QToolButton::clicked, this, [this, section = section] { SetSection(section); });
        sectionRow->addWidget(b);
        m_sectionButtons.push_back(b);
    }
    m_sectionButtons[0]->setChecked(true);
    rightColumn->addWidget(sections);
    // The notebook's parts: favourites, notes, bookmarks.
    m_navigate = new QFrame;
    m_navigate->setObjectName(QStringLiteral("NavigatePanel"));
    auto* navigateRow = new QHBoxLayout(m_navigate);
    navigateRow->setContentsMargins(0, 0, 0, 0);
    // Favourites has number 3, the same as the notebook button in the row above, and so starts out
    // pressed; 5 and 6 have no button in that row.
    for (const auto& [name, hint, section] : {std::tuple{"tefxSpeedButton17", QT_TRANSLATE_NOOP("urbis::shell::TMainWindow", "Избранное"), 3},
                                              std::tuple{"tefxSpeedButton18", QT_TRANSLATE_NOOP("urbis::shell::TMainWindow", "Заметки"), 5},
                                              std::tuple{"tefxSpeedButton19", QT_TRANSLATE_NOOP("urbis::shell::TMainWindow", "Закладки"), 6}}) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setText(tr(hint));
        b->setToolTip(tr(hint));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setChecked(section == 3);
        connect(b, &QToolButton::clicked, this, [this, section = section] { SetSection(section); });
        navigateRow->addWidget(b);
        m_navigateButtons.push_back(b);
    }
    navigateRow->addStretch();
    m_navigate->hide();
    rightColumn->addWidget(m_navigate);
    auto* rotator = new QLabel;
    rotator->setObjectName(QStringLiteral("ROTATOR"));
    rotator->setFixedSize(295, 70);
    rightColumn->addWidget(rotator, 0, Qt::AlignHCenter);
    auto* splitter = m_splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("sSplitter1"));
    m_upper = new QStackedWidget;
    m_upper->setObjectName(QStringLiteral("AdvPanel5"));
    m_lower = new QFrame;
    m_lower->setObjectName(QStringLiteral("AdvPanel6"));
    auto* lowerLayout = new QVBoxLayout(m_lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    splitter->addWidget(m_upper);
    splitter->addWidget(m_lower);
    splitter->setStretchFactor(0, 0);
    // With stretch 0 for the upper pane and 1 for the lower, extra height goes to the lower one.
    splitter->setStretchFactor(1, 1);
    rightColumn->addWidget(splitter, 1);
    row->addWidget(column);
    setCentralWidget(central);
    // Made after the rest of the column because it takes both banner labels and the map, which
    // have to exist by now.
    m_banners = new TBanners(vip, rotator, this, m_karta);
    m_banners->OnBannerClick = [this](int32_t firm) { BannerClick(firm); };

    // The mini-map's own small window, on top of the main one: a tool window
    // with a title and a close button only. Maximising a fixed-size map makes
    // no sense, and minimising a window the main one owns takes that along.
    m_miniWindow = new QWidget(this, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    m_miniWindow->setWindowTitle(tr("Миникарта"));
    // 240 of 255 is about 94 per cent opaque, so the map shows through faintly.
    m_miniWindow->setWindowOpacity(240.0 / 255.0);
    auto* miniLayout = new QVBoxLayout(m_miniWindow);
    miniLayout->setContentsMargins(0, 0, 0, 0);
    m_miniMap = new TMiniMap;
    m_miniMap->setFixedSize(210, 169);
    m_miniMap->Color = Qt::white;
    // Route lines are not shown in the mini-map.
    m_miniMap->OnFilteredObject = [](const TMpxMapObjectMem& rec, bool& visible) {
        if (rec.Category == category::kRouteLine) visible = false;
    };
    miniLayout->addWidget(m_miniMap);
    // The destructor undoes this link by passing null.
    m_miniMap->SetMap(m_karta);
}

void TMainWindow::BuildMenus() {
    // Every menu and item has its mnemonic (Alt+letter), and the common keys
    // work anywhere in the window.
    QMenu* file = menuBar()->addMenu(tr("&Файл"));
    QAction* find = file->addAction(tr("&Найти…"), this, &TMainWindow::FocusSearch);
    find->setShortcut(QKeySequence::Find);
    QAction* print = file->addAction(tr("&Печать…"), this, [this] { PrintMap(*m_karta, this); });
    print->setShortcut(QKeySequence::Print);
    file->addSeparator();
    QAction* quit = file->addAction(tr("В&ыход"), this, &TMainWindow::ExitProgram);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* view = menuBar()->addMenu(tr("&Вид"));
    // The mini-map's own close button hides it too: the item follows.
    connect(view, &QMenu::aboutToShow, this, [this] { m_miniMapAction->setChecked(m_miniWindow->isVisible()); });
    auto* quality = new QActionGroup(this);
    m_normalQuality = view->addAction(tr("&Обычное качество"), this, [this] { SetQuality(false); });
    m_bestQuality = view->addAction(tr("&Наилучшее качество"), this, [this] { SetQuality(true); });
    for (QAction* a : {m_normalQuality, m_bestQuality}) a->setCheckable(true), quality->addAction(a);
    // setChecked sends toggled and not triggered, so this mark does not run SetQuality.
    // SetSmoothDrawing relies on the same: SetQuality calls it, and a triggered signal from there
    // would make the two call each other without end.
    m_bestQuality->setChecked(true);
    view->addSeparator();
    m_miniMapAction = view->addAction(tr("&Миникарта"), this, [this](bool on) { SetMiniMapVisible(on); });
    m_miniMapAction->setCheckable(true);
    m_miniMapAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    QMenu* settingsMenu = menuBar()->addMenu(tr("&Настройки"));
    settingsMenu->addAction(tr("&Настройка программы…"), this, [this] { ShowSettings(); });
    // Each language is named in its own words, so that a user who cannot read
    // the other one still finds it.
    // untranslated: read by users of either language
    QMenu* languageMenu = settingsMenu->addMenu(QStringLiteral("&Язык / Language"));
    // The group is exclusive, so marking one language clears the others; ChooseLanguage needs a
    // single setChecked to move the mark.
    auto* languages = new QActionGroup(this);
    const std::pair<TLanguageChoice, QString> kLanguages[] = {
        // untranslated: each language named in its own words
        {TLanguageChoice::Russian, QStringLiteral("&Русский")},
        {TLanguageChoice::English, QStringLiteral("&English")},
        {TLanguageChoice::System, tr("&Как в системе")}};
    const TLanguageChoice stored = StoredLanguageChoice();
    for (const auto& [choice, text] : kLanguages) {
        QAction* a = languageMenu->addAction(text, this, [this, choice = choice] { ChooseLanguage(choice); });
        a->setCheckable(true);
        a->setChecked(choice == stored);
        languages->addAction(a);
        // Kept so that ChooseLanguage can set the mark itself, also when the choice could not be
        // stored.
        m_languageActions[choice] = a;
    }
    QMenu* helpMenu = menuBar()->addMenu(tr("&Помощь"));
    // F1 opens the help anywhere in the window, as in every desktop program.
    helpMenu->addAction(tr("&Справка"), this, &TMainWindow::ShowHelp)->setShortcut(QKeySequence::HelpContents);
    // A lambda, because ShowTips connected directly would receive the action's checked flag as its
    // `modal` argument.
    helpMenu->addAction(tr("Со&веты"), this, [this] { ShowTips(); });
    helpMenu->addSeparator();
    helpMenu->addAction(tr("&О программе…"), this, &TMainWindow::ShowAbout);

    m_mapMenu = new QMenu(this);
    m_placeNoteAction = m_mapMenu->addAction(tr("Поставить &заметку"), this, [this] { PlaceNote(); });
    m_placeNoteAction->setEnabled(false);  // once the notes panel is there
    // Empties the selection in the shared drawing state, with -1 standing for no street and no
    // town, and asks for the redraw only after that, so that the new picture sees the cleared
    // state.
    m_mapMenu->addAction(tr("Снять &выделение"), this, [this] {
        m_karta->Map().InvalidateBuffer();
        m_city.State.SelectedStreet = m_city.State.SelectedTown = -1;
        m_city.State.SelectedHouse.clear();
        m_karta->RequestRedraw();
    });
    // Asks for the opposite of the current state. SetLogosVisible then renames the item, so its
    // text names what the next click will do; the notes item below works the same way.
    m_logosAction = m_mapMenu->addAction(tr("Скрыть &логотипы на карте"), this,
                                         [this] { SetLogosVisible(!m_city.State.LogosVisible); });
    m_mapMenu->addAction(tr("Убрать &подсветку фирм"))->setEnabled(false);
    m_notesAction = m_mapMenu->addAction(tr("Скрыть за&метки на карте"), this,
                                         [this] { SetNotesVisible(!m_city.State.NotesVisible); });
    m_mapMenu->addAction(tr("П&ечать фрагмента карты"), this, [this] { PrintMap(*m_karta, this); });
    m_mapMenu->addSeparator();
    // Reads m_menuAddress at the moment of the click; PrepareMapMenu has filled it just before the
    // menu opened.
    m_copyAddressAction = m_mapMenu->addAction(tr("Копировать &адрес"), this,
                                               [this] { directory::CopyPlainText(m_menuAddress); });
    m_copyGeoAction = m_mapMenu->addAction(tr("Копировать ссылку &geo:"), this,
                                           [this] { directory::CopyLink(m_menuGeoLink); });
    QAction* copyPicture = m_mapMenu->addAction(tr("Копировать карту как &рисунок"), this,
                                                [this] { directory::CopyMapPicture(*m_karta); });
    // The key works anywhere in the window, not only while the menu is open.
    copyPicture->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copyPicture->setShortcutContext(Qt::WindowShortcut);
    addAction(copyPicture);
    // There is no data module yet, so this first run leaves both copy items disabled.
    PrepareMapMenu();
}

// Works out what the two copy items would copy for m_menuPoint, and enables each one that has
// something. The address comes from an addressed object at the point. The geo link takes the
// centre of that object, or the point itself when no such object is found. Call it after
// m_menuPoint is set and before the menu opens.
void TMainWindow::PrepareMapMenu() {
    m_menuAddress.clear();
    m_menuGeoLink.clear();
    TDataMap& map = m_karta->Map();
    std::optional<TMapPoint> place = m_menuPoint;
    // The search fills the found list that the building card reads: it is put back.
    const std::vector<int32_t> found = m_karta->Search().FoundList();
    if (m_dm && m_karta->Search().FindAt(m_menuPoint.X, m_menuPoint.Y)) {
        // Goes from the last found object backwards. The mouse-move handler in WireMap also takes
        // the last entry as the object under the mouse, so the menu and the card prefer the same
        // end of the list.
        for (auto it = m_karta->Search().FoundList().rbegin(); it != m_karta->Search().FoundList().rend(); ++it) {
            const TMpxMapObjectMem& rec = map.Object(*it);
            // A transport stop is passed over even when it has an address, and the loop goes on to
            // the next object.
            if (!rec.HasAddress || rec.Category == category::kTransportStop) continue;
            const TAdres a = map.DecodeAddress(rec);
            // The decoded address is in code page 1251, so it is turned into UTF-8 before it
            // becomes a QString.
            auto text = [](const std::string& t) { return QString::fromStdString(cp1251::ToUtf8(t)); };
            using directory::TNameTable;
            m_menuAddress = directory::AddressPlainText({directory::DirectoryName(*m_dm, TNameTable::Town, text(a.Town)),
                                                         directory::DirectoryName(*m_dm, TNameTable::Street, text(a.Street)),
                                                         text(a.House), {}});
            // The middle of the object's box: a MinX of 100 and a MaxX of 140 give an X of 120.
            place = TMapPoint{(rec.Box.MinX + rec.Box.MaxX) / 2, (rec.Box.MinY + rec.Box.MaxY) / 2};
            break;
        }
    }
    m_karta->Search().FoundList() = found;
    if (m_dm) m_menuGeoLink = directory::GeoLinkAt(directory::CityGeoReference(*m_dm), place);
    m_copyAddressAction->setEnabled(!m_menuAddress.isEmpty());
    m_copyGeoAction->setEnabled(!m_menuGeoLink.isEmpty());
}

void TMainWindow::SetQuality(bool best) {
    // Works on a copy and hands it over whole, so that the two smoothing options change together.
    tMpxMapOptions o = m_karta->Map().Options;
    o.UseGDIPlus = best;
    o.AntiAliasing = best ? data::kSmoothingHighQuality : data::kSmoothingNone;
    m_karta->Map().SetOptions(o);
    // One smoothing setting: the menu's choice is the settings dialog's, kept for the next start.
    SetSmoothDrawing(best);
    // A failed store is only reported: the chosen quality stays in force for this run.
    if (m_dm && !m_dm->SetUserSettings({{QStringLiteral("Alias"), best}}))
        Message(tr("Не удалось сохранить настройку сглаживания."));
    m_karta->RequestRedraw();
}

void TMainWindow::SetMiniMapVisible(bool visible) {
    m_miniWindow->setVisible(visible);
    if (visible) m_miniWindow->raise();
}

// Does nothing until the search panel exists. The whole text is selected, so that typing replaces
// the last query.
void TMainWindow::FocusSearch() {
    if (!m_searchPanel) return;
    SetSection(1);
    m_searchPanel->REM->setFocus(Qt::ShortcutFocusReason);
    m_searchPanel->REM->selectAll();
}

void TMainWindow::ChooseLanguage(TLanguageChoice choice) {
    if (!StoreLanguageChoice(choice)) {
        Message(tr("Не удалось сохранить выбор языка."));
        // The click has already moved the menu's mark, so after a failed store the mark is set
        // again from what the settings return.
        if (QAction* a = LanguageAction(StoredLanguageChoice())) a->setChecked(true);
        return;
    }
    if (QAction* a = LanguageAction(choice)) a->setChecked(true);
    // Nothing is said when the texts would stay the same. With the program running in Russian on a
    // German system, choosing the system's language resolves to Russian again, so there is no
    // message.
    if (ResolveLanguage(choice, QLocale::system()) == CurrentLanguage()) return;
    // In both languages: the user may read only the one being chosen.
    // untranslated: said in both languages at once
    Message(QStringLiteral("Язык программы сменится при следующем запуске.\n"
                           "The program's language changes at the next start."));
}

QAction* TMainWindow::LanguageAction(TLanguageChoice choice) const {
    // Uses find, not [], because [] would add an empty entry for an unknown choice and cannot be
    // called in a const method.
    const auto it = m_languageActions.find(choice);
    return it == m_languageActions.end() ? nullptr : it->second;
}

QString TMainWindow::AboutText() const {
    QString text = tr("<p><b>Урбис</b> %1 — карта и справочник города.</p>").arg(QString::fromLatin1(kProgramVersion));
    // Escaped, so that a < or & in the attribution is shown as it is and not read as markup.
    if (!m_attribution.isEmpty()) text += tr("<p>Данные карты: %1</p>").arg(m_attribution.toHtmlEscaped());
    text += tr("<p><b>Данные</b><br>"
               "Карта: © участники OpenStreetMap, лицензия Open Database License (ODbL) 1.0.<br>"
               "Названия категорий: схема тегов OpenStreetMap (id-tagging-schema), лицензия ISC.<br>"
               "Значки: Maki (Mapbox), CC0 1.0 — общественное достояние.</p>");
    text += tr("<p><b>Библиотеки</b><br>"
               "Qt %1 — GNU LGPL 3.<br>"
               "SQLite — общественное достояние.<br>"
               "Anti-Grain Geometry — лицензия BSD (3 пункта).<br>"
               "libosmium и protozero — Boost Software License 1.0 и BSD (2 пункта).<br>"
               "zlib — лицензия zlib; libdeflate и Expat — лицензия MIT.</p>")
                .arg(QString::fromLatin1(qVersion()));
    return text;
}

void TMainWindow::ShowAbout() {
    QMessageBox box(QMessageBox::Information, tr("О программе"), AboutText(), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setTextFormat(Qt::RichText);
    box.setIconPixmap(windowIcon().pixmap(64, 64));
    // Called before exec, which returns only when the box is closed; a hook placed after it would
    // get a box already gone from the screen.
    if (OnShowDialog) OnShowDialog(&box);
    box.exec();
}

void TMainWindow::ChooseInstrument(TInstrument instrument) {
    m_karta->SetInstrument(instrument);
    // setChecked sends no clicked signal, so the button does not call back into this method. For
    // an instrument without a button only the map changes.
    if (QToolButton* b = InstrumentButton(instrument)) b->setChecked(true);
}

QToolButton* TMainWindow::InstrumentButton(TInstrument instrument) {
    auto it = m_instrumentButtons.find(instrument);
    return it == m_instrumentButtons.end() ? nullptr : it->second;
}

// ---- the map's glue -----------------------------------------------------------------------------

double TMainWindow::MinScaleBound() const { return m_project.MinScale < 0.00001 ? 1 : m_project.MinScale; }
// A project maximum below 0.00001, such as zero, counts as not set and gives 5000; the minimum
// falls back to 1 in the same way. ZoomStep and the check before each change of scale share these
// bounds.
double TMainWindow::MaxScaleBound() const { return m_project.MaxScale < 0.00001 ? 5000 : m_project.MaxScale; }

void TMainWindow::WireMap() {
    TMapWidget& k = *m_karta;
    // Which objects show, and how: the city's drawing rules, which the
    // mini-map, printing and the command-line renderer share.
    m_city.Attach(k.Map(), k.Painter());
    k.Interact.ZoneScroll = 20;
    k.Interact.DelayScroll = 30;
    k.Interact.StepLinza = 50;
    k.Interact.CancelAction = TCancelAction::mpxDblClick;
    k.Interact.MeasureType = TMeasureType::mpxMeasureHint;
    k.Search().ScaleFind = 800;

    // Scale bounds, and what follows a change of scale.
    k.View().OnBeforeChangeScale = [this](double& scale) {
        // Before there is data the scale passes unchanged.
        if (!m_dm) return;
        // std::clamp requires that the lower bound is not above the upper one, so a project's
        // MinScale must not exceed its MaxScale.
        scale = std::clamp(scale, MinScaleBound(), MaxScaleBound());
    };
    k.View().OnChangeScale = [this] {
        TDataMap& map = m_karta->Map();
        // House numbers grow with the map; set without a redraw of its own.
        TCityStyle::FollowScale(map.Options, m_karta->View().Scale());
        // Which categories show depends on the scale, so the data module hears of each change.
        if (m_dm) m_dm->UpdateCategoryScaleVisibility(m_karta->View().Scale());
    };
    k.OnBeforeScroll = [this] {
        TDataMap& map = m_karta->Map();
        // Keeps the wish for smoothing across several calls. The first call finds smoothing on,
        // notes true and switches it off. A second call before OnAfterScroll finds it off, but
        // false || true is still true, so the smoothing comes back at the end.
        m_smoothWanted = map.Options.UseGDIPlus || m_smoothWanted;
        map.Options.UseGDIPlus = false;
        // The option was written straight into the map's options and not through SetOptions, so
        // the painter has to be told.
        m_karta->Painter().OptionsChanged();
    };
    k.OnAfterScroll = [this] {
        // When the option already is as wanted, the painter is not troubled with a change.
        if (m_karta->Map().Options.UseGDIPlus == m_smoothWanted) return;
        m_karta->Map().Options.UseGDIPlus = m_smoothWanted;
        m_karta->Painter().OptionsChanged();
    };
    k.OnMouseDown = [this](QMouseEvent* e) {
        // Kept for the release, which compares it with its own position to tell a click from a
        // drag.
        m_pressPoint = e->position().toPoint();
        // A right drag pans the map and comes back to picking on release.
        if (m_karta->Instrument() == iPick && e->button() == Qt::RightButton) {
            m_tempDrag = true;
            // Noted before the drag starts, since scrolling switches the option off on its way.
            m_smoothWanted = m_karta->Map().Options.UseGDIPlus;
            m_karta->SetInstrument(iDragMap);
        }
    };
    k.OnMouseUp = [this](QMouseEvent* e) {
        const QPoint at = e->position().toPoint();
        // Copied because the flag is cleared just below, while the test for the menu still needs
        // it.
        const bool wasTemp = m_tempDrag;
        if (m_tempDrag) {
            // The release of whichever button ends the temporary drag, so the map cannot stay in
            // the hand tool after a right press.
            m_karta->SetInstrument(iPick);
            m_tempDrag = false;
        }
        // A right press that moved less than 3 pixels on both axes is a click and opens the menu.
        // From (100, 100) a release at (102, 98) opens it, while one at (103, 100) was a drag.
        if (wasTemp && e->button() == Qt::RightButton && std::abs(at.x() - m_pressPoint.x()) < 3 &&
            std::abs(at.y() - m_pressPoint.y()) < 3) {
            // PrepareMapMenu reads this point, so it is set first, in map coordinates.
            m_menuPoint = m_karta->ToMap(QPointF(at));
            PrepareMapMenu();
            m_mapMenu->popup(m_karta->mapToGlobal(at - QPoint(25, 5)));
        }
    };
    // keyPressEvent handles the zoom and arrow keys only while the map has the focus, so the map
    // takes it as soon as the mouse comes in.
    k.OnMouseEnter = [this] { m_karta->setFocus(); };
    k.OnCursorChange = [this](int& cursor, bool& active) {
        // The ruler replaces the map's cursors except those from crWest to crSouthWest, which stay
        // as they are. The test leans on the numeric order of these constants.
        if (m_karta->Instrument() == iMeasure && !(cursor >= crWest && cursor <= crSouthWest)) {
            cursor = crRuler;
            active = true;
        } else if (cursor == crDefault) {
            cursor = crPointer;
            active = true;
        }
    };
    k.OnMouseWheel = [this](QWheelEvent* e) {
        // Every notch zooms, by one factor either way so that a notch back
        // undoes it; a fine-grained wheel adds its parts up to a notch.
        constexpr int kNotch = 120;
        constexpr double kWheelFactor = 1.2;
        // The remainder stays in m_wheelSum for the next event. Three events of 50 make 50, 100
        // and 150: the third gives one step and leaves 30. Turning back reduces the sum in the
        // same way, and one event of 240 gives two steps.
        m_wheelSum += e->angleDelta().y();
        for (; m_wheelSum >= kNotch; m_wheelSum -= kNotch) ZoomStep(kWheelFactor, false);
        for (; m_wheelSum <= -kNotch; m_wheelSum += kNotch) ZoomStep(1 / kWheelFactor, true);
    };
    k.OnPick = [this](int32_t index) { KartaAfterLocate(index); };
    k.OnMouseMove = [this](QMouseEvent* e) {
        // The card stays while the mouse is on its object.
        if (!m_cardShown) return;
        const TMapPoint at = m_karta->ToMap(e->position());
        // FindAt has to come first: the list's last entry is read only after it has found
        // something. An object with another ID under the mouse hides the card as well as empty
        // ground does.
        if (!m_karta->Search().FindAt(at.X, at.Y) ||
            m_karta->Map().Object(m_karta->Search().FoundList().back()).ID != m_cardObjectID)
            HideBuildingCard();
    };

    m_card = new QLabel(m_karta);
    m_card->setObjectName(QStringLiteral("HTMLPopup1"));
    m_card->setTextFormat(Qt::RichText);
    // Links can be followed by mouse and keyboard. QLabel does not open them by itself here but
    // sends linkActivated, which goes to CardAnchorClicked.
    m_card->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_card->setFrameShape(QFrame::Box);
    m_card->setAutoFillBackground(true);
    m_card->setStyleSheet(QStringLiteral("QLabel#HTMLPopup1 { background: #FFFFF0; border: 1px solid #7A8AA0; padding: 4px; }"));
    m_card->setMaximumWidth(360);
    m_card->setWordWrap(true);
    m_card->hide();
    connect(m_card, &QLabel::linkActivated, this, [this](const QString& href) { CardAnchorClicked(href); });
    m_photoes = new directory::TfrmPhotoes(this);
    // A function is passed and not the pointer, because m_dm is still null now; each call gets
    // whatever module exists by then.
    m_photoes->SetData([this] { return m_dm.get(); });
}

// Zooms about the mouse position, so the place under the mouse keeps its place on the screen.
void TMainWindow::ZoomAtMouse(double factor) {
    m_karta->ZoomAt(m_karta->MousePosition(), factor);
}

void TMainWindow::ZoomStep(double factor, bool out) {
    // A step that comes while another one runs (from a loop a redraw or a
    // dialog runs) waits its turn: no key press or wheel notch is lost.
    m_zoomSteps.emplace_back(factor, out);
    // The step is already queued, and the loop of the outer call takes it when it comes round.
    if (m_zoomBusy) return;
    m_zoomBusy = true;
    while (!m_zoomSteps.empty()) {
        const auto [stepFactor, stepOut] = m_zoomSteps.front();
        // Removed before the zoom runs, since that may add steps to the same vector. The two
        // values above are copies, so they outlive the erase.
        m_zoomSteps.erase(m_zoomSteps.begin());
        // A step that would pass a bound lands on it; the redraws merge.
        const double scale = m_karta->View().Scale();
        // The scale is read anew for each step and the bound turned back into a factor. At 4500
        // with a maximum of 5000, a factor of 1.3 would give 5850; it is cut to 5000, and the zoom
        // gets 5000 / 4500, about 1.11.
        double to = scale * stepFactor;
        if (stepOut) to = std::max(to, MinScaleBound());
        else to = std::min(to, MaxScaleBound());
        // Guards the division; a step taken at a scale of zero is dropped.
        if (scale > 0) ZoomAtMouse(to / scale);
    }
    m_zoomBusy = false;
}

void TMainWindow::keyPressEvent(QKeyEvent* e) {
    // With the focus in another widget the keys keep their usual meaning there, so arrows and page
    // keys do not move the map.
    if (!m_karta->hasFocus()) {
        QMainWindow::keyPressEvent(e);
        return;
    }
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_PageUp: ZoomStep(0.7, true); return;
    case Qt::Key_PageDown: ZoomStep(1.3, false); return;
    case Qt::Key_Minus:
        // Plus and minus zoom only from the keypad; from the main keys they leave the switch and
        // go to the base class.
        if (keypad) return ZoomStep(0.7, true);
        break;
    case Qt::Key_Plus:
        if (keypad) return ZoomStep(1.3, false);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        m_karta->ScrollStep(e->key() == Qt::Key_Left    ? sdLeft
                            : e->key() == Qt::Key_Up    ? sdUp
                            : e->key() == Qt::Key_Right ? sdRight
                                                        : sdDown);
        return;
    }
    default: break;
    }
    QMainWindow::keyPressEvent(e);
}

void TMainWindow::closeEvent(QCloseEvent* e) {
    // ExitProgram sets this flag just before its own close(), so that close is accepted while
    // others are turned into a call of ExitProgram.
    if (m_exitDone) {
        e->accept();
        return;
    }
    // Every close goes the exit path, out of this event's handler.
    e->ignore();
    QMetaObject::invokeMethod(this, &TMainWindow::ExitProgram, Qt::QueuedConnection);
}

void TMainWindow::ExitProgram() {
    // The exit window runs an event loop of its own, in which a second close or menu command can
    // arrive; this keeps it from opening another exit window.
    if (m_exiting) return;
    m_exiting = true;
    // Stopped before the exit window, so that the main window's banners do not change behind it.
    m_banners->StopTimers();
    if (ShowExitWindow) {
        // The form lives on the stack and exec blocks, so it is gone before the window state is
        // saved.
        TFormExit form(m_dm.get(), this);
        form.OnBannerClick = [this](int32_t firm) { OpenFirmArticle(firm); };
        form.move(screen() ? screen()->availableGeometry().center() - form.rect().center() : QPoint(0, 0));
        form.exec();
    }
    // What the user made is in the user database already: notes and
    // bookmarks commit as they change, settings as they are applied.
    SaveWindowState();
    m_miniWindow->close();
    // Has to be set before close(): closeEvent would otherwise refuse this close too and queue
    // another ExitProgram.
    m_exitDone = true;
    close();
    QApplication::quit();
}

void TMainWindow::BannerClick(int32_t firmId) {
    // Both are needed by ListFirm, which uses them without a test of its own.
    if (!m_dm || !m_firmList) return;
    SetSection(1);
    ListFirm(firmId);
    OpenFirmArticle(firmId);
}

// Narrows the firm list to one firm. The caller must have made sure that m_dm and m_firmList
// exist. The result set and the filter are put in place first, because the list is built after
// them, and the history entry is recorded last, once the list shows the firm.
void TMainWindow::ListFirm(int32_t firmId) {
    m_dm->ResultIDs.Assign({firmId});
    data::TTableView& firms = (*m_dm)[QStringLiteral("MainTable")];
    firms.SetFilter(QString());
    firms.SetFiltered(true);
    m_firmList->BuildFirmList(false);
    m_firmList->RecordHistory();
}

void TMainWindow::OpenFirmArticle(int32_t firmId) {
    // A set OnOpenArticle takes the place of the usual article window; the two never both run for
    // one call.
    if (OnOpenArticle) OnOpenArticle(firmId);
    else ShowFirmArticle(firmId);
}

void TMainWindow::AttachBanners() {
    m_banners->Attach(m_dm.get());
}

int TMainWindow::PlaceMapBanners() {
    if (!m_dm) return 0;
    // The shell:: prefix is needed: inside the class the plain name finds this method and hides
    // the free function.
    const int placed = shell::PlaceMapBanners(*m_dm, m_karta->Map(), m_icons);
    if (placed > 0) m_karta->RequestRedraw();
    return placed;
}

void TMainWindow::SetLogosVisible(bool visible) {
    // An unchanged value costs no redraw.
    if (visible == m_city.State.LogosVisible) return;
    m_city.State.LogosVisible = visible;
    m_logosAction->setText(visible ? tr("Скрыть &логотипы на карте") : tr("Показать &логотипы на карте"));
    m_karta->RequestRedraw();
}

void TMainWindow::SetNotesVisible(bool visible) {
    // Works as SetLogosVisible does: no redraw without a change, and the item's text follows the
    // state.
    if (visible == m_city.State.NotesVisible) return;
    m_city.State.NotesVisible = visible;
    m_notesAction->setText(visible ? tr("Скрыть за&метки на карте") : tr("Показать за&метки на карте"));
    m_karta->RequestRedraw();
}

// The user's notes as map objects: every note of every group, as the notes
// panel keeps them.
void TMainWindow::PlaceNotesOnMap() {
    if (!m_dm) return;
    // The panel, when it exists, loads the notes itself, so that it and the map work from one set.
    if (m_notesPanel) {
        m_notesPanel->LoadNotesOnMap();
        return;
    }
    // Without the panel a notebook that lives only for this call reads the notes, and the redraw
    // is asked for here.
    directory::TNotebook notebook(*m_dm);
    directory::LoadNotesOnMap(notebook, m_karta->Map());
    m_karta->RequestRedraw();
}

// ---- what the start fills in ----------------------------------------------------------------------

data::TDM& TMainWindow::MakeDataModule() {
    // The module is given the address of the map's data, which is why the destructor resets it
    // while the map still exists.
    m_dm = std::make_unique<data::TDM>(&m_karta->Map());
    // The lists' own pictures, which the list picture set copies when the data opens.
    directory::LoadBasePictures(m_dm->BasePictures);
    m_dm->OnMapRedraw = [this] { m_karta->RequestRedraw(); };
    // The data module keeps colours as numbers with red in the lowest byte, and the painter works
    // with QColor; the conversion is made in this callback and the next.
    m_dm->OnSetBackgroundColor = [this](int32_t c) { m_karta->Painter().SetBackgroundColor(FromTColor(c)); };
    m_dm->OnGetBackgroundColor = [this] { return ToTColor(m_karta->Painter().BackgroundColor); };
    return *m_dm;
}

void TMainWindow::SetSmoothDrawing(bool smooth) {
    // Records the wish that OnAfterScroll restores, and moves the menu's mark to match. The map's
    // own options are not touched here: SetQuality sets them before it calls this.
    m_smoothWanted = smooth;
    (m_smoothWanted ? m_bestQuality : m_normalQuality)->setChecked(true);
}

bool TMainWindow::ShowSettings() {
    if (!m_dm) return false;
    TFormConfig dialog(*this);
    return dialog.exec() == QDialog::Accepted;
}

void TMainWindow::SetFlight(bool flyToObjects, int speed) {
    m_focus->SetFlightsOn(flyToObjects);
    m_focus->SetFlySpeed(speed);
}

// Shows the window for the first time, in an order that matters: painting is locked, the window
// gets its final size, the view learns that size, and only then is painting allowed and the view
// placed. The panels' timers and the tips come last.
void TMainWindow::Enter() {
    // The first picture is drawn once, on the home point: not before it.
    m_karta->Painter().LockPainting();
    // Where the user left it, else maximised.
    const bool restored = RestoreGeometry();
    if (restored) show();
    else showMaximized();
    RestorePanels();
    TMapView& view = m_karta->View();
    // The window's size is known once it shows. Without a window manager (a
    // virtual display) nothing maximises it: it fills the screen itself.
    QApplication::processEvents();
    // Applies only when no geometry was restored. On a screen with 1920 usable pixels a window of
    // 1869 is enlarged and one of 1870 is left, which spares a window that the window manager made
    // slightly narrower.
    if (QScreen* s = screen(); !restored && s && width() < s->availableGeometry().width() - 50) {
        setGeometry(s->availableGeometry());
        QApplication::processEvents();
    }
    // The view counts in device pixels and the widget in logical ones: a width of 1000 at a
    // density of 1.5 is passed as 1500.
    view.SetClientSize(static_cast<int32_t>(m_karta->width() * m_karta->devicePixelRatioF()),
                       static_cast<int32_t>(m_karta->height() * m_karta->devicePixelRatioF()));
    // Done while painting is still locked, so that the first picture already has the right
    // categories for its scale.
    if (m_dm) m_dm->UpdateCategoryScaleVisibility(view.Scale());
    m_karta->Painter().UnlockPainting();
    // Without a saved view the map opens on the project's home point, a tenth closer than the
    // present scale: 100 becomes 110.
    if (!RestoreView())
        m_karta->CentreOn(static_cast<float>(m_project.PointX), static_cast<float>(m_project.PointY), view.Scale() * 1.1);
    m_entered = true;
    m_karta->setFocus();
    // The panels' timers run once the start is over.
    if (m_rubricator) m_rubricator->StartTimers();
    // The banners are laid out for the final window size before their timers start.
    m_banners->Relayout();
    m_banners->StartTimers();
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // Puts the mini-map in the lower left corner. On a usable area of 1920 by 1040 at the origin,
    // bottom() is 1039, and a height of 169 gives a top of 810, which leaves room below for the
    // window's frame.
    m_miniWindow->move(screen.left() + 10, screen.bottom() - m_miniWindow->sizeHint().height() - 60);
    // Comes last, so that the tips open over a window that is already placed and drawn from the
    // city's data.
    if (m_dm && m_project.Clues) ShowTips();
}

}  // namespace urbis::shell
