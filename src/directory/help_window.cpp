/*
 * Takes a compiled help file's bytes out of the database, opens them in memory and shows the pages
 * beside a tree of contents. Both ShowProjectHelp and ShowFirmArticle end in Show, which reports
 * empty bytes and leaves the opening to Load; Load swaps the file, rebuilds the tree and opens the
 * default page. The tree, the home button and links inside the file go through OpenPage, which
 * checks the file for the page first. The browser then pulls each resource through loadResource,
 * and its sourceChanged signal marks the tree entry. The window owns the file and the browser only
 * borrows it.
 */
#include "directory/help_window.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QSplitter>
#include <QSqlQuery>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/data_module.h"

namespace urbis::directory {

namespace {

constexpr char kScheme[] = "chm";

// Undoes the slash HelpUrl puts in front: "chm:/sub/page.html#part" gives "sub/page.html". The
// fragment is not part of a URL's path, so it drops out here.
QString PathOf(const QUrl& url) {
    QString path = url.path();
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    return path;
}

}  // namespace

QByteArray ProjectHelpBlob(data::TDM& dm) {
    data::TTableView* record = dm.ProjectRecord();
    return record ? record->Bytes(QStringLiteral("Spravka")) : QByteArray();
}

// A missing database, a failed query and a firm without a row all give the same empty array, which
// Show answers with its "none" message.
QByteArray FirmArticleBlob(data::TDM& dm, int32_t firmId) {
    data::TDatabase* db = dm.Database(data::TDatabaseId::Main);
    if (!db) return {};
    QSqlQuery q(db->Sql());
    q.setForwardOnly(true);
    // The lowest rowid decides which advert counts as the first. If its article is empty, the
    // later rows are not tried.
    q.prepare(QStringLiteral("SELECT \"Statja\" FROM \"Reklama\" WHERE \"Link\" = ? ORDER BY rowid LIMIT 1"));
    q.addBindValue(firmId);
    if (!q.exec() || !q.next()) return {};
    return q.value(0).toByteArray();
}

// The leading slash makes the path absolute, so names in a page resolve against its folder:
// "img/a.png" in "sub/page.html" becomes "chm:/sub/img/a.png".
QUrl HelpUrl(const QString& path, const QString& fragment) {
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setPath(QLatin1Char('/') + path);
    if (!fragment.isEmpty()) url.setFragment(fragment);
    return url;
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
    if (!m_file || !m_file->IsOpen()) return {};
    // Relative names arrive resolved against the page; anything else is
    // looked up as a path of the file too, never on disk or the network.
    const std::optional<QByteArray> bytes = m_file->Read(PathOf(name));
    if (!bytes) return {};
    // Pages and style sheets go back as decoded text and pictures as a QImage. Bytes that are no
    // readable picture give an invalid variant, the same as a missing object.
    switch (type) {
    case QTextDocument::HtmlResource:
    case QTextDocument::StyleSheetResource:
        return DecodeHelpText(*bytes);
    case QTextDocument::ImageResource: {
        QImage image;
        if (!image.loadFromData(*bytes)) return {};
        return image;
    }
    default:
        return *bytes;
    }
}

// m_file starts as an unopened file rather than null, so File() and the home button can
// dereference it before the first Load.
THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), m_file(std::make_unique<TChmFile>()) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(tr("Справка"));
    resize(900, 620);

    auto* bar = new QHBoxLayout;
    auto button = [&](QStyle::StandardPixmap icon, const QString& tip, const char* name) {
        auto* b = new QToolButton;
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
        return b;
    };
    m_back = button(QStyle::SP_ArrowBack, tr("Назад"), "back");
    m_forward = button(QStyle::SP_ArrowForward, tr("Вперёд"), "forward");
    m_home = button(QStyle::SP_DirHomeIcon, tr("Начало"), "home");
    bar->addStretch();

    m_contents = new QTreeWidget;
    m_contents->setObjectName(QStringLiteral("contents"));
    m_contents->setHeaderHidden(true);
    m_browser = new THelpBrowser;
    m_browser->setObjectName(QStringLiteral("page"));
    m_browser->SetFile(m_file.get());
    // Every link is judged here: inside the file, or out to the desktop.
    m_browser->setOpenLinks(false);

    auto* split = new QSplitter;
    split->addWidget(m_contents);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 660});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    // The lambda reads m_file at the time of the click, so it follows whatever file Load has put
    // there since.
    connect(m_home, &QToolButton::clicked, this, [this] { OpenPage(m_file->DefaultPage()); });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpWindow::FollowLink);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &THelpWindow::SelectInContents);
    connect(m_contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QString path = item->data(0, Qt::UserRole).toString();
        if (!path.isEmpty()) OpenPage(path);
    });
    connect(m_contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString path = item->data(0, Qt::UserRole).toString();
        if (!path.isEmpty()) OpenPage(path);
    });

    // Show can report a failure before this window was ever visible, so the box goes over the
    // parent when there is one.
    TellUser = [this](const QString& text) { QMessageBox::information(parentWidget() ? parentWidget() : this, tr("Справка"), text); };
    OpenExternal = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// Members are destroyed before the QWidget base deletes its children, so the browser outlives
// m_file and has to lose its pointer here.
THelpWindow::~THelpWindow() {
    // The browser asks the file for resources until it goes.
    m_browser->SetFile(nullptr);
}

// The bytes are opened in a separate object first: when that fails, the old file, its tree and its
// page stay as they were.
bool THelpWindow::Load(const QByteArray& bytes, const QString& caption, QString* error) {
    auto file = std::make_unique<TChmFile>();
    if (!file->Open(bytes)) {
        if (error) *error = file->Error();
        return false;
    }
    // The browser must get the new pointer before the move below, which frees the old file.
    m_browser->SetFile(file.get());
    m_file = std::move(file);
    m_browser->clearHistory();
    m_browser->clear();
    setWindowTitle(caption);
    FillContents();
    OpenPage(m_file->DefaultPage());
    // clearHistory keeps the current entry, so the call above still leaves the old file's page.
    // Once the default page is current, this call drops that entry from Back.
    m_browser->clearHistory();
    return true;
}

bool THelpWindow::Show(const QByteArray& bytes, const QString& caption, const QString& noneMessage) {
    if (bytes.isEmpty()) {
        TellUser(noneMessage);
        return false;
    }
    QString error;
    if (!Load(bytes, caption, &error)) {
        TellUser(error);
        return false;
    }
    // show() does nothing for a window that is already visible; raise and activateWindow bring it
    // to the front.
    show();
    raise();
    activateWindow();
    return true;
}

bool THelpWindow::ShowProjectHelp(data::TDM& dm) {
    return Show(ProjectHelpBlob(dm), tr("Справка"), tr("В данных этого города нет файла справки."));
}

bool THelpWindow::ShowFirmArticle(data::TDM& dm, int32_t firmId, const QString& firmName) {
    return Show(FirmArticleBlob(dm, firmId),
                firmName.isEmpty() ? tr("Статья") : tr("Статья: ") + firmName,
                firmName.isEmpty() ? tr("У этой организации нет статьи.")
                                   : tr("У организации «%1» нет статьи.").arg(firmName));
}

void THelpWindow::FillContents() {
    m_contents->clear();
    std::vector<QTreeWidgetItem*> parents;  // the last item of each level
    for (const THelpPage& page : m_file->Pages()) {
        // A negative level counts as 0, and a level that skips ahead is cut to one below the last
        // item: level 3 right after a level 0 entry becomes 1.
        const size_t level = std::min(static_cast<size_t>(std::max(page.Level, 0)), parents.size());
        auto* item = level == 0 ? new QTreeWidgetItem(m_contents) : new QTreeWidgetItem(parents[level - 1]);
        item->setText(0, page.Title.isEmpty() ? page.Path : page.Title);
        item->setData(0, Qt::UserRole, page.Path);
        // Forgets items as deep or deeper than this one. With levels 0, 1, 2, 1 the fourth entry
        // cuts three parents to one, hangs under the first and becomes the new level 1 parent.
        parents.resize(level);
        parents.push_back(item);
    }
    m_contents->expandAll();
}

// The first entry of the page is kept unless a later one names the exact anchor. For "a.html#two",
// the entries "a.html", "a.html#one", "a.html#two" end with the third marked.
void THelpWindow::SelectInContents(const QUrl& shown) {
    const QString current = PathOf(shown);
    QTreeWidgetItem* best = nullptr;
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        QString path = (*it)->data(0, Qt::UserRole).toString();
        const QString full = path;
        if (const qsizetype hash = path.indexOf(QLatin1Char('#')); hash >= 0) path.truncate(hash);
        if (path != current) continue;
        // The entry naming the very anchor wins over the page's own entry.
        if (!best || full == current + QLatin1Char('#') + shown.fragment()) best = *it;
    }
    if (best) {
        // Marking the entry is not a user's choice, so the tree's own signals stay silent
        // meanwhile.
        const QSignalBlocker quiet(m_contents);
        m_contents->setCurrentItem(best);
    }
}

bool THelpWindow::OpenPage(const QString& pathAndFragment) {
    QString path = pathAndFragment, fragment;
    if (const qsizetype hash = path.indexOf(QLatin1Char('#')); hash >= 0) {
        fragment = path.mid(hash + 1);
        path.truncate(hash);
    }
    // Checked before the source changes, so a missing page leaves the present one on view. A bare
    // "#part" has an empty path and is refused too; FollowLink adds the page's path first.
    if (path.isEmpty() || !m_file->Contains(path)) return false;
    m_browser->setSource(HelpUrl(path, fragment), QTextDocument::HtmlResource);
    return true;
}

QString THelpWindow::CurrentPage() const { return PathOf(m_browser->source()); }

void THelpWindow::FollowLink(const QUrl& link) {
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        if (!OpenExternal(link)) TellUser(tr("Не удалось открыть ссылку %1.").arg(link.toString()));
        return;
    }
    // The link as the page wrote it, resolved against the page's own path.
    const QString href = scheme == QLatin1String(kScheme) ? link.toString(QUrl::RemoveScheme) : link.toString();
    const auto target = ResolveHelpLink(CurrentPage(), href);
    if (!target || !OpenPage(target->Fragment.isEmpty() ? target->Path : target->Path + QLatin1Char('#') + target->Fragment))
        TellUser(tr("Страница «%1» не найдена в файле справки.").arg(link.toString()));
}

}  // namespace urbis::directory
