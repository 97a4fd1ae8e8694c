// The map control's popup menus: the object menu (rebuilt at every right
// press from the fixed table below, with the host's own popup merged in), the
// rotation centre's menu and the node menu. Every item of every menu goes to
// one click handler that runs the editing command of the item's name.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "map/interact/edit_commands.h"

class QPoint;

namespace urbis {

// One row of the object menu: shown at creation, caption, the item's (and command's) name.
struct TMapMenuRow {
    bool VisibleAtCreation;
    const char* Caption;
    const char* Name;
};
// The object menu's rows, in order.
const std::vector<TMapMenuRow>& ObjectMenuTable();

// The prefix of the items copied from the host's popup (and of their separator).
inline constexpr char kHostItemPrefix[] = "_MpxMapPopUp";

class TMapMenus : public QObject {
    Q_OBJECT
public:
    TMapMenus(TMapEditor& editor, QWidget* owner);
    ~TMapMenus() override;

    // Whether the map's own entries appear in the object menu.
    bool SystemPopUpMenu = true;
    // The host's popup menu, whose items the object menu carries after its own.
    void SetPopupMenu(QMenu* host);
    QMenu* PopupMenu() const { return m_host; }

    // The object menu for the object in the edit buffer, as it would pop up;
    // empty when it has no items. Kept until the next one is built.
    QMenu* BuildObjectMenu();
    QMenu& CentreMenu() { return *m_centre; }
    QMenu& NodeMenu() { return *m_node; }

    // Builds the object menu and shows it at a screen point (nothing when empty).
    void PopupObjectMenu(const QPoint& global);
    void PopupCentreMenu(const QPoint& global);
    void PopupNodeMenu(const QPoint& global);

    // The click handler of every item: runs the command of the name, or the host's item.
    void Dispatch(const QString& name);

    // Shows a menu; unset, it pops up at the point. Tests look at the menu instead.
    std::function<void(QMenu& menu, const QPoint& global)> OnPopup;
    // After every item's command, with what it came to.
    std::function<void(const QString& name, TEditResult result)> OnCommand;

private:
    void Show(QMenu& menu, const QPoint& global);
    QAction* AddItem(QMenu& menu, const QString& caption, const QString& name);

    TMapEditor& m_editor;
    QWidget* m_owner;
    QPointer<QMenu> m_host;
    // The host items copied into the object menu, by position.
    std::vector<QPointer<QAction>> m_hostItems;
    std::unique_ptr<QMenu> m_object, m_centre, m_node;
};

}  // namespace urbis
