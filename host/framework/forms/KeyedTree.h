// A tree view whose nodes are addressed as the system's forms address them: by a unique
// text key or by a 1-based position in the order the nodes were added (removing a node
// moves every later one down). Mouse presses reach the form's handlers in twips from the
// tree's left edge (15 to a pixel), and a node click follows for either button.
#pragma once

#include "host/com/Variant.h"

#include <QPoint>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace host::forms {

class KeyedTree;

// A node of a KeyedTree: a light handle, valid while the node is in its tree. Members of
// a null node throw host::Error E_POINTER "Object not set".
class TreeNode {
public:
    TreeNode() = default;
    explicit operator bool() const { return item_ != nullptr; }
    friend bool operator==(const TreeNode& a, const TreeNode& b) { return a.item_ == b.item_; }

    int index() const; // 1-based position in the tree's collection
    std::string key() const;
    // A key another node holds throws "Key is not unique in collection".
    void setKey(const std::string& key);
    std::string text() const;
    void setText(const std::string& text);
    int image() const; // 1-based index into the tree's images, 0 = none
    void setImage(int image);
    host::com::Variant tag() const;
    void setTag(const host::com::Variant& tag);
    bool expanded() const;
    void setExpanded(bool value);
    TreeNode parent() const; // null for a top-level node
    int children() const;

    QTreeWidgetItem* item() const { return item_; }

private:
    friend class KeyedTree;
    TreeNode(KeyedTree* tree, QTreeWidgetItem* item) : tree_(tree), item_(item) {}
    KeyedTree& tree() const;

    KeyedTree* tree_ = nullptr;
    QTreeWidgetItem* item_ = nullptr;
};

class KeyedTree : public QTreeWidget {
public:
    explicit KeyedTree(QWidget* parent = nullptr);
    ~KeyedTree() override;

    // The image list, image 1 first; the icon size becomes the first image's size.
    void setImages(std::vector<QPixmap> images);
    int imageCount() const { return int(images_.size()); }

    int count() const { return int(order_.size()); }
    // 1-based; a bad index throws E_INVALIDARG "Index out of bounds".
    TreeNode node(int index);
    // An unknown key throws E_INVALIDARG "Element not found".
    TreeNode node(const std::string& key);
    // Null when no node has the key.
    TreeNode find(const std::string& key);
    // A new last node under the node keyed parentKey ("" for the top level). A taken key
    // throws "Key is not unique in collection"; an unknown parent "Element not found".
    TreeNode add(const std::string& parentKey, const std::string& key, const std::string& text,
                 int image = 0);
    // Removes the node at the 1-based position with everything below it.
    void remove(int index);
    void clearNodes();
    TreeNode selectedNode();
    TreeNode nodeOf(QTreeWidgetItem* item);

    // The form's handlers. Mouse down: button and shift as codes.h masks, x and y in twips
    // from the tree's top-left corner. Failures a handler lets out are shown as messages.
    std::function<void(int button, int shift, float x, float y)> onMouseDown;
    std::function<void(TreeNode node)> onNodeClick;
    std::function<void()> onDblClick;

    // What a press of button at pos (pixels from the tree's top-left) does: the node there
    // is selected, the mouse-down handler runs, then the node-click handler when a node is
    // there. Real presses come here too, so tests drive the handlers without a mouse.
    void press(QPoint pos, int button, int shift = 0);
    // A press then a double-click at pos.
    void doubleClick(QPoint pos, int button = 1);
    // A point (pixels from the tree's top-left) on the row of node at x pixels.
    QPoint pointOn(const TreeNode& node, int x);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class TreeNode;
    void refreshIcon(QTreeWidgetItem* item);
    void forget(QTreeWidgetItem* item);
    void runHandler(const char* what, const std::function<void()>& f);

    std::vector<QPixmap> images_;
    std::vector<QTreeWidgetItem*> order_; // the collection, in order of addition
    std::map<QTreeWidgetItem*, host::com::Variant> tags_;
    // Every non-empty key, compared exactly, so adding a node does not walk the tree.
    std::unordered_map<std::string, QTreeWidgetItem*> keys_;
};

} // namespace host::forms
