/*
 * Builds the directory's search form and turns what is typed into the firm list. SearchCommand
 * runs on demand and waits for its answer, while SearchAsTyped hands the words to a worker and
 * lists the answer only if no later search has started; a counter shared by the two decides that.
 * Both leave their firms in the data module's ResultIDs and then go through ListRebuilt, which
 * applies the open-now filter and has the firm list rebuilt. The lists before and after that
 * filter are remembered, so the checkbox can narrow or restore the result without a new search.
 */
#include "directory/search_panel.h"

#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "data/data_module.h"
#include "data/word_index.h"
#include "directory/address_lists.h"
#include "directory/directory_host.h"
#include "directory/firm_list.h"
#include "directory/firm_texts.h"
#include "map/interact/map_widget.h"
#include "map/model/cp1251.h"

namespace urbis::directory {

QString TFrameSearsh::WordsHint() { return tr("Поиск по организациям, товарам и услугам"); }

namespace {

QToolButton* Button(const QString& text, const QString& hint) {
    auto* b = new QToolButton;
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

TFrameSearsh::TFrameSearsh(TDataHost& data, TMapFocusHost& focus, TCategoryHost& categories, TFrameFirm& firms, QWidget* parent)
    : QWidget(parent), m_data(data), m_focus(focus), m_categories(categories), m_firms(firms) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(3);

    m_addressPart = new QWidget;
    auto* grid = new QGridLayout(m_addressPart);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    STREET = new QComboBox;
    STREET->setObjectName(QStringLiteral("STREET"));
    STREET->setEditable(true);
    // Without NoInsert, Enter would add the typed text to the items, which are meant to hold only
    // names taken from the map.
    STREET->setInsertPolicy(QComboBox::NoInsert);
    STREET->setMaxVisibleItems(15);
    House = new QComboBox;
    House->setObjectName(QStringLiteral("House"));
    House->setEditable(true);
    House->setInsertPolicy(QComboBox::NoInsert);
    House->setMaxVisibleItems(15);
    TEL = new QLineEdit;
    TEL->setObjectName(QStringLiteral("TEL"));
    EMAIL = new QLineEdit;
    EMAIL->setObjectName(QStringLiteral("EMAIL"));
    QToolButton* openStreets = Button(QStringLiteral("▾"), tr("Список улиц"));
    QToolButton* fillHouses = Button(QStringLiteral("▾"), tr("Дома улицы"));
    connect(openStreets, &QToolButton::clicked, this, [this] { FillStreetList(); });
    connect(fillHouses, &QToolButton::clicked, this, [this] { FillHouseList(); });
    grid->addWidget(new QLabel(tr("Улица")), 0, 0);
    grid->addWidget(STREET, 0, 1);
    grid->addWidget(openStreets, 0, 2);
    grid->addWidget(new QLabel(tr("Номер дома")), 1, 0);
    grid->addWidget(House, 1, 1);
    grid->addWidget(fillHouses, 1, 2);
    grid->addWidget(new QLabel(tr("№ телефона")), 2, 0);
    grid->addWidget(TEL, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("E-MAIL")), 3, 0);
    grid->addWidget(EMAIL, 3, 1, 1, 2);
    column->addWidget(m_addressPart);

    REM = new QLineEdit;
    REM->setObjectName(QStringLiteral("REM"));
    REM->setPlaceholderText(WordsHint());
    REM->setToolTip(WordsHint());
    REM->setClearButtonEnabled(true);
    column->addWidget(REM);
    // textEdited comes from the user's own typing and not from setText, so restoring, clearing or
    // replacing the words in code starts no search by itself.
    connect(REM, &QLineEdit::textEdited, this, &TFrameSearsh::SearchAsTyped);

    auto* buttons = new QHBoxLayout;
    QToolButton* search = Button(tr("Найти"), tr("Найти"));
    search->setObjectName(QStringLiteral("tefxSpeedButton1"));
    QToolButton* clear = Button(tr("Очистить"), tr("Очистить поля поиска"));
    clear->setObjectName(QStringLiteral("tefxSpeedButton2"));
    m_toggle = Button(tr("Адрес…"), tr("Показать или скрыть поиск по адресу, телефону и e-mail"));
    m_toggle->setObjectName(QStringLiteral("tefxSpeedButton3"));
    m_toggle->setCheckable(true);
    connect(search, &QToolButton::clicked, this, [this] { SearchCommand(); });
    connect(clear, &QToolButton::clicked, this, [this] { Clear(); });
    // The new state is taken from m_addressVisible, not from the button. SetAddressPartVisible
    // then sets the button's check mark, which emits no clicked signal and so cannot come back
    // here.
    connect(m_toggle, &QToolButton::clicked, this, [this] { SetAddressPartVisible(!m_addressVisible); });
    buttons->addWidget(search);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(m_toggle);
    column->addLayout(buttons);
    OpenNowOnly = new QCheckBox(tr("Только открытые сейчас"));
    OpenNowOnly->setObjectName(QStringLiteral("OpenNowOnly"));
    connect(OpenNowOnly, &QCheckBox::toggled, this, [this] { RefilterOpenNow(); });
    column->addWidget(OpenNowOnly);
    Suggestion = new QLabel;
    Suggestion->setObjectName(QStringLiteral("Suggestion"));
    Suggestion->setWordWrap(true);
    Suggestion->setTextFormat(Qt::RichText);
    Suggestion->hide();
    // The link's href carries nothing. The words to search for travel in the label's "words"
    // property, where they are kept as plain text while the visible label holds their escaped
    // form.
    connect(Suggestion, &QLabel::linkActivated, this, [this] {
        REM->setText(Suggestion->property("words").toString());
        SearchCommand();
    });
    column->addWidget(Suggestion);

    SearchProgress = new QProgressBar;
    SearchProgress->setTextVisible(false);
    SearchProgress->setMaximumHeight(6);
    SearchProgress->setValue(0);
    column->addWidget(SearchProgress);
    column->addStretch(1);

    // An editable list takes the keys itself and hands them to its edit.
    for (QWidget* w : {static_cast<QWidget*>(STREET), static_cast<QWidget*>(House), static_cast<QWidget*>(TEL),
                       static_cast<QWidget*>(EMAIL), static_cast<QWidget*>(REM)})
        w->installEventFilter(this);
    // This has to follow the creation of both the address part and the toggle button, since the
    // call uses the two.
    SetAddressPartVisible(false);
}

void TFrameSearsh::SetAddressPartVisible(bool visible) {
    m_addressVisible = visible;
    m_addressPart->setVisible(visible);
    m_toggle->setChecked(visible);
    // The panel's area follows what it shows.
    if (auto* splitter = parentWidget() ? qobject_cast<QSplitter*>(parentWidget()->parentWidget()) : nullptr) {
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        const int wanted = sizeHint().height();
        // The first pane gets the height the panel asks for and the second the rest, so the sum
        // stays the same. With panes of 300 and 500 and a wanted height of 220 the result is 220
        // and 580; a wanted height above 800 leaves the second pane 0, not a negative size.
        splitter->setSizes({wanted, std::max(0, total - wanted)});
    }
}

void TFrameSearsh::SectionOpened() {
    SetAddressPartVisible(false);
    // An empty field stays empty; the remembered words replace only text that is already there.
    if (!REM->text().isEmpty()) REM->setText(m_categories.LastTypedText());
    // The user came to type.
    REM->setFocus();
    // With the whole text selected, the first key typed replaces the old words.
    REM->selectAll();
}

void TFrameSearsh::Clear() {
    STREET->setEditText(QString());
    House->setEditText(QString());
    TEL->clear();
    EMAIL->clear();
    REM->clear();
    // The remembered words go too, or the last branch of SearchCommand could put them back into
    // the emptied field.
    m_categories.SetLastTypedText(QString());
}

bool TFrameSearsh::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool inStreet = watched == STREET;
    // Keys for the street are swallowed while its list is being rebuilt, so a fill cannot start
    // inside another one.
    if (inStreet && m_fillingStreets) return true;
    if (event->type() == QEvent::KeyRelease) {
        // Typing a letter in the street narrows its list.
        if (inStreet && !key->text().isEmpty() && key->text()[0].isLetter()) FillStreetList();
        return QWidget::eventFilter(watched, event);
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // The search comes before the words are remembered. With an empty field SearchCommand may
        // put the last typed text back, and storing the empty text first would have wiped it.
        SearchCommand();
        if (watched == REM) m_categories.SetLastTypedText(REM->text());
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) edit->clear();
        else if (auto* list = qobject_cast<QComboBox*>(watched)) list->setEditText(QString());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// clear() empties the edit along with the items, so the typed text is saved first and put back
// afterwards. The cursor is set last, behind the text, so that typing goes on where it stopped.
void TFrameSearsh::FillStreetList() {
    m_fillingStreets = true;
    const QString typed = STREET->currentText();
    const QStringList names = MapStreetNames(m_data.Karta().Map(), typed);
    STREET->clear();
    STREET->addItems(names);
    STREET->setEditText(typed);
    m_fillingStreets = false;
    if (!names.isEmpty() && STREET->isVisible()) STREET->showPopup();
    STREET->lineEdit()->setCursorPosition(static_cast<int>(typed.size()));
}

void TFrameSearsh::FillHouseList() {
    const TDataMap& map = m_data.Karta().Map();
    // A street the map does not know leaves the present house list and the typed house as they
    // are. The name is trimmed, put in capitals and turned into CP1251 for this lookup.
    if (map.StreetCode(cp1251::FromUtf8(STREET->currentText().trimmed().toUpper().toStdString())) < 0) return;
    House->clear();
    House->addItems(MapHouseNames(map, STREET->currentText()));
    House->setEditText(QString());
    if (House->isVisible()) House->showPopup();
}

// Every search of this panel ends here, with its firms already in ResultIDs. The open-now filter
// has to be applied before BuildFirmList, so that the rebuilt list shows the filtered firms.
void TFrameSearsh::ListRebuilt(bool buildingFound) {
    m_categories.SetCategories(-1, -1);
    data::TDM& dm = m_data.DM();
    // Both lists are kept for RefilterOpenNow. If a search finds 3, 5 and 9 and firm 5 is closed,
    // the first list is {3, 5, 9} and the second, with the box ticked, {3, 9}.
    m_beforeOpenNow = dm.ResultIDs.Ids();
    if (OpenNowOnly->isChecked()) dm.ResultIDs.Assign(OpenFirms(dm, dm.ResultIDs.Ids(), CityClock()));
    m_listedWithOpenNow = dm.ResultIDs.Ids();
    SearchProgress->setValue(0);
    m_firms.BuildFirmList(false);
    if (buildingFound) m_focus.BlinkLocatedBuilding();
}

void TFrameSearsh::RefilterOpenNow() {
    data::TDM& dm = m_data.DM();
    // The list as it was before the firms closed now were taken out, while
    // the list shown is still the one this panel made; else the list shown.
    const std::vector<int32_t> all = dm.ResultIDs.Ids() == m_listedWithOpenNow ? m_beforeOpenNow : dm.ResultIDs.Ids();
    // The remembered full list is what counts here: if the filter had removed every firm, it is
    // still filled and unticking the box brings the firms back. Only when there is nothing to
    // filter and nothing shown does the call end.
    if (all.empty() && m_firms.FirmCount() == 0) return;
    // A list made elsewhere, for example {7, 8}, becomes the new full list, so ticking and then
    // unticking the box returns to it and not to this panel's older result.
    m_beforeOpenNow = all;
    dm.ResultIDs.Assign(OpenNowOnly->isChecked() ? OpenFirms(dm, all, CityClock()) : all);
    m_listedWithOpenNow = dm.ResultIDs.Ids();
    // An empty list shown last left the firm view unfiltered.
    data::TTableView& firms = dm[QStringLiteral("MainTable")];
    firms.SetFilter(QString());
    firms.SetFiltered(true);
    m_firms.BuildFirmList(false);
}

// Must run after the search it describes, because it reads what the data module recorded about the
// last one. Similar words that were really listed win over the suggestion passed in.
void TFrameSearsh::ShowSimilarOrSuggestion(const QString& suggested) {
    const data::TDM& dm = m_data.DM();
    // Similar names listed: what the words were read as, a link that searches for exactly that.
    const bool similar = dm.LastWordSearchForgiving() && !dm.LastSimilarWords().isEmpty();
    const QString words = similar ? dm.LastSimilarWords() : suggested;
    Suggestion->setProperty("words", words);
    // The label shows rich text, so the words are escaped; a typed "<" would otherwise be read as
    // markup.
    Suggestion->setText((similar ? tr("Показаны похожие:") : tr("Возможно, вы искали:")) +
                        QStringLiteral(" <a href=\"#\">%1</a>").arg(words.toHtmlEscaped()));
    Suggestion->setVisible(!words.isEmpty());
}

void TFrameSearsh::SearchAsTyped(const QString& text) {
    const QStringList words = data::SplitSearchWords(text);
    if (text.trimmed().size() < 2 || words.isEmpty()) return;
    // Each start takes the next number and its answer must still match it. If "са" got 1 and "сад"
    // got 2, the answer to 1 is dropped whenever it arrives, and the search stays pending until 2
    // is in.
    const uint64_t generation = ++m_typedGeneration;
    m_typedPending = true;
    // The index never changes once built: the worker holds it, whatever the window does meanwhile.
    std::shared_ptr<const data::TFirmWordIndex> index = m_data.DM().SharedFirmWordIndex();
    // The panel owns the watcher and is the context of the connection, so the answer is handled in
    // the panel's thread and not at all once the panel is gone. The signal is connected before
    // setFuture, so that a search that finishes at once is not missed.
    auto* watcher = new QFutureWatcher<data::TWordSearchResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_typedGeneration) return;  // a newer text is on its way
        m_typedPending = false;
        m_data.DM().ShowWordSearchResult(watcher->result());
        ShowSimilarOrSuggestion(QString());
        ListRebuilt(false);
    });
    TTypedSearch search = [index, words] { return index->Search(words); };
    watcher->setFuture(RunTypedSearch ? RunTypedSearch(std::move(search)) : QtConcurrent::run(std::move(search)));
}

void TFrameSearsh::SearchCommand() {
    ++m_typedGeneration;  // an answer still on its way is late now
    m_typedPending = false;
    data::TDM& dm = m_data.DM();
    const QString words = REM->text();
    const QString street = STREET->currentText();
    const QString house = House->currentText();
    bool found = false;
    // The building is looked up first, but it blinks only once ListRebuilt has rebuilt the list.
    // If words are typed as well, they alone choose the firms and the street merely serves the
    // map.
    if (!street.trimmed().isEmpty()) found = m_focus.LocateBuilding(street, house);
    if (!words.trimmed().isEmpty() && words.size() > 1) {
        dm.OnSearchProgress = [this](int done, int total) {
            SearchProgress->setMaximum(total);
            SearchProgress->setValue(done);
        };
        const bool any = dm.SearchByWords(words);
        // The callback captures this panel, so it is taken away as soon as the search returns.
        dm.OnSearchProgress = nullptr;
        // Nothing found: the closest words that find something, offered as a link.
        ShowSimilarOrSuggestion(any ? QString() : dm.SuggestWords(words));
        ListRebuilt(found);
    } else if (!street.trimmed().isEmpty() || !TEL->text().trimmed().isEmpty() || !EMAIL->text().trimmed().isEmpty()) {
        // A filled field searches, whatever the rubricator's filter holds.
        Suggestion->hide();
        dm.SearchExtended(street, house, TEL->text(), EMAIL->text());
        ListRebuilt(found);
    } else {
        // Nothing to search for: the list is left alone, and under a rubricator filter the last
        // typed words return to the field.
        if (!m_categories.RubricatorFilterText().isEmpty()) REM->setText(m_categories.LastTypedText());
        return;
    }
    // A search that listed no firm leaves no history entry.
    if (m_firms.FirmCount() > 0) m_firms.RecordHistory();
}

}  // namespace urbis::directory
