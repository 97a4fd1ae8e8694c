// The main window's help, articles and tips.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSqlQuery>

#include "data/database.h"
#include "directory/pictures.h"
#include "shell/main_window.h"
#include "shell/tips_window.h"

namespace urbis::shell {

// Made on first use and kept: later calls return the same window, and as a child of the main
// window it is deleted with it.
directory::THelpWindow& TMainWindow::HelpWindow() {
    if (!m_helpWindow) m_helpWindow = new directory::THelpWindow(this);
    return *m_helpWindow;
}

void TMainWindow::ShowHelp() {
    if (!m_dm) {
        QMessageBox::information(this, tr("Справка"), tr("Данные города не открыты: справки нет."));
        return;
    }
    HelpWindow().ShowProjectHelp(*m_dm);
}

void TMainWindow::ShowUpdateHelp() {
    const QString none = tr("В данных города нет справки об обновлении (BASE/howupdate.chm).");
    if (!m_dm || m_dm->BaseFolder().isEmpty()) {
        QMessageBox::information(this, tr("Обновление"), none);
        return;
    }
    // A help file is a few megabytes; a larger one is not read into memory.
    constexpr qint64 kMaxHelpBytes = 256 << 20;
    QFile file(QDir(m_dm->BaseFolder()).filePath(QStringLiteral("howupdate.chm")));
    QByteArray bytes;
    // When the file is missing, cannot be opened or is over 256 MiB, `bytes` stays empty and Show
    // still runs, with the text about missing help as its last argument.
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxHelpBytes) bytes = file.read(kMaxHelpBytes);
    HelpWindow().Show(bytes, tr("Обновление"), none);
}

bool TMainWindow::ShowFirmArticle(int32_t firmId, const QString& firmName) {
    // Without data the && stops before HelpWindow() is called, so no window is made and the answer
    // is false.
    return m_dm && HelpWindow().ShowFirmArticle(*m_dm, firmId, firmName);
}

bool TMainWindow::ShowAgentArticle(int32_t agentId) {
    data::TDatabase* db = m_dm ? m_dm->Database(data::TDatabaseId::Main) : nullptr;
    if (!db) return false;
    QSqlQuery q(db->Sql());
    q.prepare(QStringLiteral("SELECT \"Name\", \"Statja\" FROM \"Firm\" WHERE \"ID\" = ?"));
    q.addBindValue(agentId);
    // A failed query and a missing row are treated alike: the article is empty and the title
    // carries no name.
    const bool found = q.exec() && q.next();
    return HelpWindow().Show(found ? q.value(1).toByteArray() : QByteArray(),
                             tr("Статья: ") + (found ? q.value(0).toString() : QString()),
                             tr("У этого агентства нет статьи."));
}

TfrmClues& TMainWindow::TipsWindow() {
    if (!m_tipsWindow) {
        std::map<QString, QImage> pictures;
        if (m_dm) pictures = m_dm->ListPictures.empty() ? m_dm->BasePictures : m_dm->ListPictures;
        if (!pictures.count(QStringLiteral("clue1"))) directory::LoadBasePictures(pictures);
        m_tipsWindow = new TfrmClues(pictures, this);
        // The choice is the user's (over the project record's), stored when the box is clicked.
        m_tipsWindow->StoreShowAtStart = [this](bool on) {
            if (!m_dm || !m_dm->SetUserSettings({{QStringLiteral("Clues"), on}})) return false;
            // Changed only after the store succeeded, so an answer of false leaves the project
            // record as it was.
            m_project.Clues = on;
            return true;
        };
    }
    return *m_tipsWindow;
}

void TMainWindow::ShowTips(bool modal) {
    TfrmClues& tips = TipsWindow();
    if (tips.isVisible()) return;
    // Qt applies a changed modality when a window is next shown, so it is set while the tips are
    // hidden; tips already open are left as they are by the return above.
    tips.setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    tips.SetShowAtStart(m_dm ? m_dm->Project().Clues : m_project.Clues);
    tips.show();
    tips.raise();
}

}  // namespace urbis::shell
