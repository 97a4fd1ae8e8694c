// Compiled HTML help files (CHM), as the database keeps the program's help and
// the firms' articles: opened from their bytes, their pages listed with titles
// and any page or picture read by its path.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct chmFile;

namespace urbis::directory {

// One page of a help file as its contents list shows it.
struct THelpPage {
    QString Path;   // inside the file, without the leading "/" ("sub/page.html")
    QString Title;
    int Level = 0;  // nesting in the contents, 0 at the top
};

// Checks the parts of a CHM's structure that the reader trusts: the file
// header, the directory and its chunks with every entry's place, and the
// compressed section's control data and reset table. Empty when they hold,
// else what is wrong. The reader refuses a file this does not pass, so a
// damaged blob is told to the user instead of reaching the decoder.
QString CheckChmStructure(std::span<const uint8_t> bytes);

class TChmFile {
public:
    TChmFile();
    ~TChmFile();
    TChmFile(const TChmFile&) = delete;
    TChmFile& operator=(const TChmFile&) = delete;

    // Opens a help file from its bytes. The bytes live in an anonymous memory
    // file of this process: nothing is written to any folder. False, with
    // Error(), for empty, damaged or unreadable bytes.
    bool Open(const QByteArray& bytes);
    bool IsOpen() const { return m_chm != nullptr; }
    const QString& Error() const { return m_error; }

    // The pages in contents order: from the contents file (.hhc) when there
    // is one, else every HTML page by path, titled by its <title>.
    const std::vector<THelpPage>& Pages() const { return m_pages; }
    // The page to show first: the file's default topic, else the first page.
    QString DefaultPage() const;
    // The bytes of an object ("/index.html" or "index.html"); nothing when
    // the file lacks it or it cannot be read whole.
    std::optional<QByteArray> Read(const QString& path) const;
    bool Contains(const QString& path) const;
    // Every object's path (without the leading "/"), sorted.
    const std::vector<QString>& Objects() const { return m_objects; }

    // Upper bound of an object read whole, against a damaged length.
    static constexpr int64_t kMaxObjectBytes = 64 << 20;

private:
    void ListPages();
    void Close();

    chmFile* m_chm = nullptr;
    QString m_error;
    std::vector<THelpPage> m_pages;
    std::vector<QString> m_objects;
    QString m_defaultTopic;
};

// The text of a help page: UTF-8 when the bytes are valid UTF-8, else the
// charset the page names, else code page 1251 as such files usually are.
QString DecodeHelpText(const QByteArray& bytes);
// The <title> of an HTML page, entities and spaces tidied; empty when none.
QString HtmlTitle(const QString& html);
// The entries of a contents file (sitemap HTML) in order, with nesting.
std::vector<THelpPage> ParseContents(const QString& hhc);
// A link of a page resolved against the page's own path: the object path
// inside the file (no leading "/", ".." applied) and the fragment. Nothing
// for links that leave the file (a scheme, or ".." above the root).
struct THelpLink {
    QString Path;
    QString Fragment;
};
std::optional<THelpLink> ResolveHelpLink(const QString& fromPage, const QString& href);

}  // namespace urbis::directory
