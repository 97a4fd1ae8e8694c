// A list's history as the firm list and the real-estate list keep it: the
// lists shown, in order, and the one on screen. Recording a list while an
// earlier one is on screen drops the lists that came after it.
#pragma once

#include <utility>
#include <vector>

namespace urbis::directory {

template <class Item> class TListHistory {
public:
    void Clear() {
        m_items.clear();
        m_at = -1;
    }
    void Record(Item item) {
        m_items.resize(static_cast<size_t>(m_at + 1));
        m_items.push_back(std::move(item));
        m_at = static_cast<int>(m_items.size()) - 1;
    }
    bool CanGoBack() const { return m_at > 0; }
    bool CanGoForward() const { return m_at + 1 < static_cast<int>(m_items.size()); }
    // One list back or on; nullptr when there is none.
    const Item* Back() { return CanGoBack() ? &m_items[static_cast<size_t>(--m_at)] : nullptr; }
    const Item* Forward() { return CanGoForward() ? &m_items[static_cast<size_t>(++m_at)] : nullptr; }

private:
    std::vector<Item> m_items;
    int m_at = -1;
};

}  // namespace urbis::directory
