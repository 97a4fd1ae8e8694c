// The tips window "Справочная система Урбис": the program's features one card
// at a time, a picture beside each, with the choice to see it at every start.
#pragma once

#include <QDialog>
#include <QImage>

#include <functional>
#include <map>

class QCheckBox;
class QPushButton;
class QTextBrowser;

namespace urbis::shell {

class TfrmClues : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTipCount = 15;

    // `pictures` holds "clue1" to "clue15" (the list picture set).
    explicit TfrmClues(const std::map<QString, QImage>& pictures, QWidget* parent = nullptr);

    int CurrentTip() const { return m_current; }
    void ShowTip(int n);
    void Next();
    void Previous();
    // The show-at-start box, set without storing anything.
    void SetShowAtStart(bool on);
    bool ShowAtStart() const;

    // Stores the show-at-start choice; false when it could not be stored
    // (the box then goes back and the user is told).
    std::function<bool(bool on)> StoreShowAtStart;
    // How the window tells the user something (a message box by default).
    std::function<void(const QString& text)> TellUser;

    // The two cells of a tip, as the grid shows them.
    static QString PictureCell(int n);
    static QString TextCell(int n);

    QPushButton* PreviousButton() const { return m_previous; }
    QPushButton* NextButton() const { return m_next; }
    QCheckBox* ShowAtStartBox() const { return m_showAtStart; }
    QTextBrowser* Grid() const { return m_grid; }

private:
    void ShowAtStartClicked(bool on);

    QTextBrowser* m_grid = nullptr;
    QCheckBox* m_showAtStart = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    int m_current = 1;
};

}  // namespace urbis::shell
