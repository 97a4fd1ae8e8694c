// The help window: the project's help file and the firms' articles (compiled
// HTML help kept in the database) shown in a browser of our own, with the
// file's contents beside the page, links followed inside the file, its
// pictures, and back and forward.
#pragma once

#include <QTextBrowser>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "directory/chm_file.h"

class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace urbis::data {
class TDM;
}

namespace urbis::directory {

// The project record's help file; empty when there is none.
QByteArray ProjectHelpBlob(data::TDM& dm);
// A firm's article: the article of the firm's first advert row, as the
// firm's card offers it; empty when the firm has none.
QByteArray FirmArticleBlob(data::TDM& dm, int32_t firmId);

// The page view: every page, style sheet and picture it asks for comes from
// the open help file.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit THelpBrowser(QWidget* parent = nullptr) : QTextBrowser(parent) {}
    void SetFile(const TChmFile* file) { m_file = file; }
    QVariant loadResource(int type, const QUrl& name) override;

private:
    const TChmFile* m_file = nullptr;
};

// A URL of the browser for an object of the open file ("chm:/sub/page.html#part").
QUrl HelpUrl(const QString& path, const QString& fragment = QString());

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    ~THelpWindow() override;

    // Shows the project's help ("Справка"), or tells the user there is none
    // or that it cannot be read. False when nothing was shown.
    bool ShowProjectHelp(data::TDM& dm);
    // Shows a firm's article in the same window, or tells the user the firm
    // has none or that it cannot be read. False when nothing was shown.
    bool ShowFirmArticle(data::TDM& dm, int32_t firmId, const QString& firmName = QString());
    // Shows help file bytes under a caption, or tells the user `noneMessage`
    // when there are none, or why they cannot be read. False when nothing was shown.
    bool Show(const QByteArray& bytes, const QString& caption, const QString& noneMessage);
    // Opens help file bytes under a caption; false, with *error, when they do not open.
    bool Load(const QByteArray& bytes, const QString& caption, QString* error = nullptr);

    // Follows a link of the current page: inside the file it opens the page
    // (and its anchor); http(s) and e-mail links go to the desktop.
    void FollowLink(const QUrl& link);
    // Opens a page of the file ("sub/page.html#part"); false when the file lacks it.
    bool OpenPage(const QString& pathAndFragment);
    // The page shown, as a path inside the file.
    QString CurrentPage() const;

    const TChmFile& File() const { return *m_file; }
    THelpBrowser* Browser() const { return m_browser; }
    QTreeWidget* Contents() const { return m_contents; }

    // How the window tells the user something (a message box by default).
    std::function<void(const QString& text)> TellUser;
    // How a link that leaves the file is opened (the desktop's handler by default).
    std::function<bool(const QUrl& url)> OpenExternal;

private:
    void FillContents();
    // Marks the contents entry of the page shown (the one naming its anchor, if any).
    void SelectInContents(const QUrl& shown);

    std::unique_ptr<TChmFile> m_file;
    THelpBrowser* m_browser = nullptr;
    QTreeWidget* m_contents = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_home = nullptr;
};

}  // namespace urbis::directory
