/*
 * Builds the map's popup menus and carries out what is picked from them. BuildObjectMenu filters
 * the fixed table by the state of the edit buffer and the selection, then appends copies of the
 * host menu's items; the centre and node menus are filled once, in the constructor. AddItem ties
 * each action to its object name, and Dispatch works from that name alone: names with the host
 * prefix lead back to the host's own action through m_hostItems, the rest go to the editor as
 * commands.
 */
#include "map/interact/map_menus.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace urbis {

// The lock row has to stay first: BuildObjectMenu keeps row 0 visible when editing is off.
// Captions are only marked for translation here and go through tr() when a menu is built.
const std::vector<TMapMenuRow>& ObjectMenuTable() {
    static const std::vector<TMapMenuRow> rows = {
        {true, QT_TRANSLATE_NOOP("urbis::TMapMenus", "Запрет редактирования"), "mpxMapMenuLock"},
        {true, "-", "mpxMapMenuLine1"},
        {false, QT_TRANSLATE_NOOP("urbis::TMapMenus", "Группировать"), "Group"},
        {false, QT_TRANSLATE_NOOP("urbis::TMapMenus", "Разгруппировать"), "UnGroup"},
        {true, QT_TRANSLATE_NOOP("urbis::TMapMenus", "Копировать объект"), "CloneObject"},
        {true, QT_TRANSLATE_NOOP("urbis::TMapMenus", "Удалить объект"), "DeleteObject"},
        {true, "-", "mpxMapMenuLine2"},
        {true, QT_TRANSLATE_NOOP("urbis::TMapMenus", "На передний план"), "ToFront"},
        {true, QT_TRANSLATE_NOOP("urbis::TMapMenus", "На задний план"), "ToBack"},
        {true, "-", "mpxMapMenuLine3"},
        {true, QT_TRANSLATE_NOOP("urbis::TMapMenus", "Реинициализировать локальный центр объекта"), "ReinitCentre1"},
    };
    return rows;
}

TMapMenus::TMapMenus(TMapEditor& editor, QWidget* owner)
    : QObject(owner), m_editor(editor), m_owner(owner), m_centre(std::make_unique<QMenu>(owner)),
      m_node(std::make_unique<QMenu>(owner)) {
    AddItem(*m_centre, tr("Реинициализировать локальный центр объекта"), QStringLiteral("ReinitCentre"));
    AddItem(*m_node, tr("Добавить узловую точку"), QStringLiteral("InsertPixel"));
    AddItem(*m_node, tr("Удалить узловую точку"), QStringLiteral("DeletePixel"));
    AddItem(*m_node, tr("Сопоставить узловую точку"), QStringLiteral("AlignPixel"));
}

TMapMenus::~TMapMenus() = default;

void TMapMenus::SetPopupMenu(QMenu* host) { m_host = host; }

QAction* TMapMenus::AddItem(QMenu& menu, const QString& caption, const QString& name) {
    QAction* item = caption == QStringLiteral("-") ? menu.addSeparator() : menu.addAction(caption);
    item->setObjectName(name);
    connect(item, &QAction::triggered, this, [this, name] { Dispatch(name); });
    return item;
}

QMenu* TMapMenus::BuildObjectMenu() {
    const TDataMap& map = m_editor.Map();
    const bool locked = m_editor.HasObject() && map.Buffer().Locked;
    // Without editing only what changes nothing of the drawing stays: the
    // lock toggle and the host's own items.
    const bool editing = map.Options.mpEdit && !locked;
    const size_t selected = m_editor.SelectionList().size();
    const bool isGroup = m_editor.HasObject() && map.Buffer().Kind == cGroup;

    if (m_object) m_object.release()->deleteLater();  // a menu may still be closing
    m_object = std::make_unique<QMenu>(m_owner);
    m_hostItems.clear();
    if (SystemPopUpMenu) {
        for (size_t row = 0; row < ObjectMenuTable().size(); ++row) {
            const TMapMenuRow& r = ObjectMenuTable()[row];
            const QString name = QString::fromUtf8(r.Name);
            bool visible = row == 0 || editing;
            // Group and UnGroup exclude each other: two or more selected objects offer Group,
            // fewer offer UnGroup if the buffer holds a group.
            if (name == QStringLiteral("Group")) visible = visible && selected >= 2;
            if (name == QStringLiteral("UnGroup")) visible = visible && selected < 2 && isGroup;
            if (visible) AddItem(*m_object, tr(r.Caption), name);
        }
    }
    if (m_host && !m_host->actions().isEmpty()) {
        m_object->addSeparator()->setObjectName(QString::fromLatin1(kHostItemPrefix));
        int position = 0;
        // Separators are counted too, so that the number in the name is the index in m_hostItems:
        // the third action is named _MpxMapPopUp2 and stored at index 2.
        for (QAction* hostItem : m_host->actions()) {
            const QString name = QString::fromLatin1(kHostItemPrefix) + QString::number(position++);
            m_hostItems.push_back(hostItem);
            AddItem(*m_object, hostItem->isSeparator() ? QStringLiteral("-") : hostItem->text(), name);
        }
    }
    const auto items = m_object->actions();
    // With SystemPopUpMenu off the first item, if there is one, is the host's separator, so the
    // name is checked before the tick is set.
    if (!items.isEmpty() && items.front()->objectName() == QStringLiteral("mpxMapMenuLock")) {
        items.front()->setCheckable(true);
        items.front()->setChecked(locked);
    }
    return m_object.get();
}

void TMapMenus::Show(QMenu& menu, const QPoint& global) {
    if (menu.actions().isEmpty()) return;
    if (OnPopup)
        OnPopup(menu, global);
    else
        menu.popup(global);
}

void TMapMenus::PopupObjectMenu(const QPoint& global) { Show(*BuildObjectMenu(), global); }

void TMapMenus::PopupCentreMenu(const QPoint& global) {
    if (m_editor.Map().Options.mpEdit) Show(*m_centre, global);
}

void TMapMenus::PopupNodeMenu(const QPoint& global) {
    if (m_editor.Map().Options.mpEdit) Show(*m_node, global);
}

void TMapMenus::Dispatch(const QString& name) {
    const QString prefix = QString::fromLatin1(kHostItemPrefix);
    if (name.startsWith(prefix)) {
        bool ok = false;
        // The separator above the host's items carries the bare prefix, so nothing is left to
        // convert and ok becomes false.
        const int position = name.mid(prefix.size()).toInt(&ok);
        // The press is ended, the selection flag cleared and the redraw asked for before
        // trigger(), since the host's handler may run anything, a dialog included.
        m_editor.EndPress();
        m_editor.Map().SelectedObject = false;
        if (m_editor.OnFullRedraw) m_editor.OnFullRedraw();
        // The host may have deleted the action while the menu was open; the QPointer is then null
        // and nothing is triggered.
        if (ok && position >= 0 && position < static_cast<int>(m_hostItems.size()) && m_hostItems[static_cast<size_t>(position)])
            m_hostItems[static_cast<size_t>(position)]->trigger();
        return;
    }
    const TEditResult result = m_editor.Run(name.toStdString());
    if (OnCommand) OnCommand(name, result);
}

}  // namespace urbis
