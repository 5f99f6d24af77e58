/*
 * A single-column tree whose nodes are reached by 1-based index, by unique key or through a
 * TreeNode handle. The tree widget owns the items; beside them order_ keeps the sequence of
 * adding, keys_ maps non-empty keys to items and tags_ holds a value per item. Nodes must
 * therefore come and go through add, remove and clearNodes, which keep these in step. Mouse events
 * are turned into button and shift masks with positions in twips, and reach the installed handlers
 * through runHandler.
 */
#include "host/framework/forms/KeyedTree.h"

#include "host/com/Error.h"
#include "host/framework/HostApplication.h"
#include "host/framework/codes.h"

#include <QMouseEvent>

#include <algorithm>

namespace host::forms {
namespace {

// Where each node keeps what the tree view has no column for.
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;

[[noreturn]] void fail(HRESULT hr, const std::string& text) {
    throw host::Error(hr, "KeyedTree", text);
}

// The automation error 35602 of a collection refusing a duplicate key.
constexpr HRESULT E_KEY_NOT_UNIQUE = HRESULT(0x800A8B12u);
const char* const NotUnique = "Key is not unique in collection";
const char* const NotFound = "Element not found";

int buttonMask(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return framework::ButtonLeft;
    case Qt::RightButton:
        return framework::ButtonRight;
    case Qt::MiddleButton:
        return framework::ButtonMiddle;
    default:
        return 0;
    }
}

// The flags add up: Shift with Alt gives 1 | 4 = 5.
int shiftMask(Qt::KeyboardModifiers m) {
    int s = 0;
    if (m & Qt::ShiftModifier)
        s |= framework::ShiftKey;
    if (m & Qt::ControlModifier)
        s |= framework::ControlKey;
    if (m & Qt::AltModifier)
        s |= framework::AltKey;
    return s;
}

} // namespace

// ---- TreeNode --------------------------------------------------------------------------

KeyedTree& TreeNode::tree() const {
    // The methods below call this first, some only for the check, so that an empty handle throws.
    // Only null is caught, so a handle must not be used once its node has been removed.
    if (!item_ || !tree_)
        throw host::Error(E_POINTER, "TreeNode", "Object not set");
    return *tree_;
}

int TreeNode::index() const {
    auto& t = tree();
    // The index follows the order of adding, not the place on screen, and is searched for each
    // time. It moves down when an earlier node goes: after node 2 is removed, the old node 3
    // answers 2.
    auto it = std::find(t.order_.begin(), t.order_.end(), item_);
    return int(it - t.order_.begin()) + 1;
}

std::string TreeNode::key() const {
    tree();
    return item_->data(0, KeyRole).toString().toStdString();
}

void TreeNode::setKey(const std::string& key) {
    auto& t = tree();
    // Without this return, setting a node's present key again would find the node itself and be
    // refused as a duplicate.
    if (key == this->key())
        return;
    if (!key.empty() && t.find(key))
        fail(E_KEY_NOT_UNIQUE, NotUnique);
    // Must run before setData, because key() reads the old key from the item. Empty keys are never
    // stored in keys_, so many nodes can go without one and erasing an empty key removes nothing.
    t.keys_.erase(this->key());
    item_->setData(0, KeyRole, QString::fromStdString(key));
    if (!key.empty())
        t.keys_[key] = item_;
}

std::string TreeNode::text() const {
    tree();
    return item_->text(0).toStdString();
}

void TreeNode::setText(const std::string& text) {
    tree();
    item_->setText(0, QString::fromStdString(text));
}

int TreeNode::image() const {
    tree();
    return item_->data(0, ImageRole).toInt();
}

void TreeNode::setImage(int image) {
    auto& t = tree();
    item_->setData(0, ImageRole, image);
    t.refreshIcon(item_);
}

host::com::Variant TreeNode::tag() const {
    auto& t = tree();
    auto it = t.tags_.find(item_);
    // A node whose tag was never set gives an empty Variant, and the lookup adds no entry.
    return it == t.tags_.end() ? host::com::Variant() : it->second;
}

void TreeNode::setTag(const host::com::Variant& tag) {
    tree().tags_[item_] = tag;
}

bool TreeNode::expanded() const {
    tree();
    return item_->isExpanded();
}

void TreeNode::setExpanded(bool value) {
    tree();
    item_->setExpanded(value);
}

TreeNode TreeNode::parent() const {
    auto& t = tree();
    // A top-level node gives an empty handle.
    return item_->parent() ? TreeNode(&t, item_->parent()) : TreeNode();
}

int TreeNode::children() const {
    tree();
    return item_->childCount();
}

// ---- KeyedTree -------------------------------------------------------------------------

KeyedTree::KeyedTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    // Top-level images start at the left edge; each level is one image-and-a-bit further.
    setRootIsDecorated(false);
    setFrameShape(QFrame::NoFrame);
    setIndentation(38);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
}

KeyedTree::~KeyedTree() = default;

void KeyedTree::setImages(std::vector<QPixmap> images) {
    images_ = std::move(images);
    if (!images_.empty())
        setIconSize(images_.front().size());
    // Nodes store an image number and not the picture, so each one has to look its icon up again
    // in the new list.
    for (auto* item : order_)
        refreshIcon(item);
}

void KeyedTree::refreshIcon(QTreeWidgetItem* item) {
    int image = item->data(0, ImageRole).toInt();
    // Image numbers start at 1: with three images, 1 to 3 pick images_[0] to images_[2], while 0
    // or 4 clears the icon.
    if (image >= 1 && image <= int(images_.size()))
        item->setIcon(0, QIcon(images_[std::size_t(image - 1)]));
    else
        item->setIcon(0, QIcon());
}

TreeNode KeyedTree::node(int index) {
    if (index < 1 || index > count())
        fail(E_INVALIDARG, "Index out of bounds");
    return TreeNode(this, order_[std::size_t(index - 1)]);
}

TreeNode KeyedTree::node(const std::string& key) {
    TreeNode n = find(key);
    if (!n)
        fail(E_INVALIDARG, NotFound);
    return n;
}

TreeNode KeyedTree::find(const std::string& key) {
    // An empty key means no key and never matches, which also lets add accept any number of nodes
    // without one.
    if (key.empty())
        return {};
    auto it = keys_.find(key);
    return it == keys_.end() ? TreeNode() : TreeNode(this, it->second);
}

TreeNode KeyedTree::add(const std::string& parentKey, const std::string& key,
                        const std::string& text, int image) {
    // The parent and the key are both checked before the item is created, so a refused add leaves
    // the tree and its lists as they were.
    QTreeWidgetItem* parent = nullptr;
    if (!parentKey.empty()) {
        TreeNode p = find(parentKey);
        if (!p)
            fail(E_INVALIDARG, NotFound);
        parent = p.item();
    }
    if (find(key))
        fail(E_KEY_NOT_UNIQUE, NotUnique);
    auto* item = new QTreeWidgetItem();
    item->setText(0, QString::fromStdString(text));
    item->setData(0, KeyRole, QString::fromStdString(key));
    item->setData(0, ImageRole, image);
    refreshIcon(item); // before it is in the tree, so no change is signalled
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    order_.push_back(item);
    if (!key.empty())
        keys_[key] = item;
    return TreeNode(this, item);
}

// Takes the item and its whole subtree out of order_, tags_ and keys_. If node 1 has nodes 2 and 3
// below it, all three go and the old node 4 becomes node 1.
void KeyedTree::forget(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
    order_.erase(std::remove(order_.begin(), order_.end(), item), order_.end());
    tags_.erase(item);
    keys_.erase(item->data(0, KeyRole).toString().toStdString());
}

void KeyedTree::remove(int index) {
    QTreeWidgetItem* item = node(index).item();
    // Must come before the delete, since it reads the children and keys from the live items; the
    // lists would otherwise keep pointers to deleted ones.
    forget(item);
    delete item; // takes its children with it
}

void KeyedTree::clearNodes() {
    // The lists are emptied first, so code run by a signal during clear() finds no node by index,
    // key or nodeOf.
    order_.clear();
    tags_.clear();
    keys_.clear();
    clear();
}

TreeNode KeyedTree::selectedNode() {
    auto items = selectedItems();
    return items.isEmpty() ? TreeNode() : TreeNode(this, items.front());
}

TreeNode KeyedTree::nodeOf(QTreeWidgetItem* item) {
    // Only items listed in order_ count as nodes. Null, which itemAt gives for empty space, ends
    // as an empty handle.
    if (!item || std::find(order_.begin(), order_.end(), item) == order_.end())
        return {};
    return TreeNode(this, item);
}

void KeyedTree::runHandler(const char* what, const std::function<void()>& f) {
    framework::HostApplication::guarded(what, f);
}

// Takes pos in the widget's own coordinates, while itemAt needs the viewport's. The node under pos
// becomes current first, then MouseDown runs, then NodeClick, so both handlers already see the new
// current node. On empty space only MouseDown runs.
void KeyedTree::press(QPoint pos, int button, int shift) {
    QPoint inViewport = viewport()->mapFrom(this, pos);
    TreeNode n = nodeOf(itemAt(inViewport));
    if (n)
        setCurrentItem(n.item());
    // At 15 twips to a pixel, pixel 20 is passed on as 300.
    float x = float(pos.x() * framework::TwipsPerPixel);
    float y = float(pos.y() * framework::TwipsPerPixel);
    if (onMouseDown)
        runHandler("MouseDown", [&] { onMouseDown(button, shift, x, y); });
    if (n && onNodeClick)
        runHandler("NodeClick", [&] { onNodeClick(n); });
}

void KeyedTree::doubleClick(QPoint pos, int button) {
    // Follows the order of a real double click: the first press raises its own handlers, then
    // comes DblClick.
    press(pos, button);
    if (onDblClick)
        runHandler("DblClick", [&] { onDblClick(); });
}

// Builds a position that press accepts: the given x at the middle height of the node's row, moved
// from viewport to widget coordinates.
QPoint KeyedTree::pointOn(const TreeNode& node, int x) {
    QRect r = visualItemRect(node.item());
    QPoint centre = viewport()->mapTo(this, r.center());
    return {x, centre.y()};
}

void KeyedTree::mousePressEvent(QMouseEvent* event) {
    int button = buttonMask(event->button());
    // Buttons without a mask, such as the side buttons, get only the base class handling and reach
    // no handler.
    if (!button) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    // The base class goes first, so its own selection change is done before press runs the
    // handlers.
    QTreeWidget::mousePressEvent(event);
    // The event's position is relative to the viewport, but press expects the widget's
    // coordinates.
    QPoint pos = viewport()->mapTo(this, event->position().toPoint());
    press(pos, button, shiftMask(event->modifiers()));
    event->accept();
}

void KeyedTree::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click arrives as this event, so MouseDown and NodeClick are not
    // raised again; the first press has already done that.
    if (onDblClick)
        runHandler("DblClick", [&] { onDblClick(); });
    event->accept();
}

} // namespace host::forms
