// The search panel: free words over firm names and their advert texts,
// street and house, phone and e-mail; it fills the result list, rebuilds the
// firm list and shows a typed building on the map.
#pragma once

#include <QCheckBox>
#include <QFuture>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "data/word_index.h"

namespace urbis::directory {

class TDataHost;
class TMapFocusHost;
class TCategoryHost;
class TFrameFirm;

class TFrameSearsh : public QWidget {
    Q_OBJECT
public:
    TFrameSearsh(TDataHost& data, TMapFocusHost& focus, TCategoryHost& categories, TFrameFirm& firms, QWidget* parent = nullptr);

    // The search button and Enter in any field.
    void SearchCommand();
    // The street list narrowed to the names holding the typed text.
    void FillStreetList();
    // The houses of the typed street on the map.
    void FillHouseList();
    void Clear();
    // The street, house, phone and e-mail part, hidden when the section opens.
    void SetAddressPartVisible(bool visible);
    bool AddressPartVisible() const { return m_addressVisible; }
    // When the section opens: the address part hidden, the typed words back.
    void SectionOpened();
    // The words searched as they are typed, from two letters on, on a
    // worker thread; only the newest text's answer is listed.
    void SearchAsTyped(const QString& text);
    bool TypedSearchPending() const { return m_typedPending; }
    // Runs a search as typed off the window's thread; unset: Qt's thread pool.
    // Tests put their own, to say when (and in which order) answers arrive.
    using TTypedSearch = std::function<data::TWordSearchResult()>;
    std::function<QFuture<data::TWordSearchResult>(TTypedSearch)> RunTypedSearch;

    QComboBox* STREET = nullptr;
    QComboBox* House = nullptr;
    QLineEdit* TEL = nullptr;
    QLineEdit* EMAIL = nullptr;
    QLineEdit* REM = nullptr;
    QProgressBar* SearchProgress = nullptr;
    QCheckBox* OpenNowOnly = nullptr;  // «Только открытые сейчас»
    QLabel* Suggestion = nullptr;      // «Возможно, вы искали: …» after a search that found nothing

    static QString WordsHint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListRebuilt(bool buildingFound);
    // The line under the words: the similar words a forgiving search listed,
    // else the suggested ones (none: hidden).
    void ShowSimilarOrSuggestion(const QString& suggested);
    // «Только открытые сейчас» turned on or off: the list shown, filtered
    // again at once, or whole again.
    void RefilterOpenNow();

    TDataHost& m_data;
    TMapFocusHost& m_focus;
    TCategoryHost& m_categories;
    TFrameFirm& m_firms;
    QWidget* m_addressPart = nullptr;
    QToolButton* m_toggle = nullptr;
    bool m_addressVisible = true;
    bool m_fillingStreets = false;
    uint64_t m_typedGeneration = 0;
    bool m_typedPending = false;
    std::vector<int32_t> m_beforeOpenNow, m_listedWithOpenNow;
};

}  // namespace urbis::directory
