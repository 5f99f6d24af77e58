/*
 * Runs the catalog save dialog, in which the user picks a folder, package or feature dataset and
 * types a name for a new object. The component object gathers title and filter into a request for
 * the ui service, and runCatalogDialog turns such a request into a Qt dialog and returns the
 * confirmed choice or nothing. The dialog's tree asks the request's callbacks what to show and
 * what may be saved, and reads the children of a node only when it is expanded. The file also
 * supplies the catalog objects that fill the tree and a filter for saving tables.
 */
#include "host/framework/CatalogDialog.h"

#include "host/com/ComObject.h"
#include "host/framework/FileSystem.h"
#include "host/framework/Handles.h"
#include "host/framework/HostApplication.h"
#include "host/geodatabase/Geodatabase.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace host::framework {
namespace {

namespace gdb = host::geodatabase;

// Carries only strings and opens nothing until asked. An empty factory_ means there is no
// workspace behind the object and an empty dataset_ means there is no dataset. Since the class
// implements IHostCatalogDataset for folders and packages too, a caller has to test the result of
// dataset() and not just the interface.
class CatalogObject final
    : public host::com::ComObject<host::com::NoModule, IHostCatalogObject, IHostCatalogDataset> {
public:
    CatalogObject(std::string category, std::string fullName, std::string name,
                  std::string workspacePath, std::string factory, std::string dataset)
        : category_(std::move(category)), fullName_(std::move(fullName)), name_(std::move(name)),
          workspacePath_(std::move(workspacePath)), factory_(std::move(factory)),
          dataset_(std::move(dataset)) {}

    std::string category() const override { return category_; }
    std::string fullName() const override { return fullName_; }
    std::string name() const override { return name_; }
    ComPtr<IHostName> internalObjectName() const override {
        if (factory_.empty())
            return nullptr;
        // The name only describes the workspace by path and factory; this method does not open it.
        auto name = gdb::createWorkspaceName();
        name->setPathName(workspacePath_);
        name->setWorkspaceFactoryProgId(factory_);
        return name.as<IHostName>();
    }
    ComPtr<IHostDataset> dataset() const override {
        if (dataset_.empty())
            return nullptr;
        // The package is opened anew on each call and the result is not kept here. Errors from
        // opening go to the caller.
        auto workspace = gdb::createPersonalGeodatabaseFactory()->openFromFile(workspacePath_, 0);
        auto features = workspace.as<IHostFeatureWorkspace>();
        return features->openFeatureDataset(dataset_).as<IHostDataset>();
    }

private:
    std::string category_, fullName_, name_, workspacePath_, factory_, dataset_;
};

ComPtr<IHostCatalogObject> make(std::string category, std::string fullName, std::string name,
                                std::string workspacePath = {}, std::string factory = {},
                                std::string dataset = {}) {
    return host::com::makeObject<CatalogObject>(std::move(category), std::move(fullName),
                                                std::move(name), std::move(workspacePath),
                                                std::move(factory), std::move(dataset));
}

// The last path component: "/data/roads.gpkg" gives "roads.gpkg", while "/" and a path with a
// trailing slash give an empty string, for which the tree shows the full name instead.
std::string baseName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// A name that stays inside its location.
bool plainName(const std::string& name) {
    // Both slashes are refused on every platform, so "../x" and "a\b" fail while "roads.v2"
    // passes.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

class CatalogDialogObject final
    : public host::com::ComObject<host::com::NoModule, IHostCatalogDialog> {
public:
    void setObjectFilter(const ComPtr<IJqObjectFilter>& filter) override { filter_ = filter; }
    void setTitle(const std::string& title) override { title_ = title; }
    bool doModalSave(std::int32_t ownerHwnd) override {
        host::ui::CatalogSave request;
        request.title = title_;
        request.ownerHwnd = ownerHwnd;
        // The callbacks capture this local copy by value, so they hold their own reference to the
        // filter and keep using it even if setObjectFilter is called while the dialog is open.
        ComPtr<IJqObjectFilter> filter = filter_;
        request.canDisplay = [filter](IHostCatalogObject* object) {
            return !filter || filter->canDisplayObject(object);
        };
        request.canSave = [filter](IHostCatalogObject* location, const std::string& name) {
            // The location and the name are tested before the filter is asked, so the filter never
            // sees a null location or a name with a separator, and the rule holds without a filter
            // too.
            if (!location || !plainName(name))
                return false;
            return !filter || filter->canSaveObject(location, name).allowed;
        };
        auto choice = host::ui::service().catalogSave(request);
        // On cancel the members are left alone, so finalLocation and name still give the values of
        // an earlier confirmed run, or null and empty text if there was none.
        if (!choice)
            return false;
        location_ = choice->location;
        name_ = choice->name;
        return true;
    }
    ComPtr<IHostCatalogObject> finalLocation() const override { return location_; }
    std::string name() const override { return name_; }

private:
    ComPtr<IJqObjectFilter> filter_;
    std::string title_;
    ComPtr<IHostCatalogObject> location_;
    std::string name_;
};

// The dialog's tree: each item keeps its catalog object.
class CatalogTree : public QDialog {
public:
    // The request is kept by reference and its callbacks are used while the dialog runs, so it
    // must outlive the dialog.
    CatalogTree(const host::ui::CatalogSave& request, QWidget* owner)
        : QDialog(owner), request_(request), look_(new QLineEdit(this)), tree_(new QTreeWidget(this)),
          name_(new QLineEdit(this)), status_(new QLabel(this)) {
        setObjectName("HostCatalogDialog");
        setWindowTitle(QString::fromStdString(request.title));
        look_->setObjectName("txtLookIn");
        tree_->setObjectName("tvwCatalog");
        name_->setObjectName("txtName");
        tree_->setHeaderLabels({"Name", "Type"});
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
        auto* form = new QFormLayout;
        form->addRow("Look in:", look_);
        auto* nameRow = new QFormLayout;
        nameRow->addRow("Name:", name_);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(tree_);
        layout->addLayout(nameRow);
        layout->addWidget(status_);
        layout->addWidget(buttons);
        resize(520, 420);
        // Enter in the folder box changes the folder; it never saves.
        for (auto* button : buttons->buttons())
            if (auto* push = qobject_cast<QPushButton*>(button)) {
                push->setAutoDefault(false);
                push->setDefault(false);
            }
        tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        QObject::connect(look_, &QLineEdit::returnPressed, this, [this] { root(look_->text()); });
        // This connection has to exist before root(start) below: root expands the top item, and it
        // is that signal which fills the first level.
        QObject::connect(tree_, &QTreeWidget::itemExpanded, this,
                         [this](QTreeWidgetItem* item) { fill(item); });
        QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { save(); });
        QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
        // The document's folder first, as the place new data usually goes.
        QString start = QDir::currentPath();
        if (auto* app = runningApplication()) {
            QString document = QString::fromStdString(app->documentPath());
            // An unsaved document has an empty path, and a saved one may lie in a folder that is
            // gone; both cases leave the start at the current directory.
            if (!document.isEmpty() && QFileInfo(document).absoluteDir().exists())
                start = QFileInfo(document).absolutePath();
        }
        root(start);
    }

    std::optional<host::ui::CatalogChoice> choice;

private:
    // Starts the tree again at the given folder. The text is not checked: a folder that does not
    // exist gives a top item without children. If the filter refuses the folder, the tree stays
    // empty.
    void root(const QString& folder) {
        tree_->clear();
        look_->setText(folder);
        auto object = folderObject(folder.toStdString());
        if (auto* item = add(nullptr, object))
            item->setExpanded(true);
    }
    // Returns null when the request does not want the object shown, so a caller that uses the item
    // must test it. A refused object also hides all that lies below it, since only added items can
    // be expanded.
    QTreeWidgetItem* add(QTreeWidgetItem* parent, const ComPtr<IHostCatalogObject>& object) {
        if (request_.canDisplay && !request_.canDisplay(object.get()))
            return nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, QString::fromStdString(object->name().empty() ? object->fullName()
                                                                       : object->name()));
        item->setText(1, QString::fromStdString(object->category()));
        objects_.push_back(object);
        // The item stores its object's index, not a pointer. Entries of objects_ are never
        // removed, not even when root clears the tree, so an index stays valid as long as the
        // dialog lives.
        item->setData(0, Qt::UserRole, int(objects_.size() - 1));
        // Containers show an expander until they are filled.
        if (object->category() != catalog::PersonalGeodatabaseFeatureDataset)
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        return item;
    }
    // The reference points into objects_ and holds only until the next add, which may move the
    // vector's elements.
    const ComPtr<IHostCatalogObject>& objectOf(QTreeWidgetItem* item) const {
        return objects_[std::size_t(item->data(0, Qt::UserRole).toInt())];
    }
    void fill(QTreeWidgetItem* item) {
        // The flag in column 1 marks a node as already read. The child count alone would not do,
        // as an empty folder would be read again at each expansion.
        if (item->childCount() > 0 || item->data(1, Qt::UserRole).toBool())
            return;
        // Set before reading, so a package that fails to open is not tried again until root builds
        // new items.
        item->setData(1, Qt::UserRole, true);
        const auto& object = objectOf(item);
        // Copied because the loops below call add, which may leave object dangling; object must
        // not be used once a child has been added.
        std::string path = object->fullName();
        if (object->category() == catalog::Folder) {
            QDir dir(QString::fromStdString(path));
            // Hidden folders are skipped by their leading dot. Files count only with the suffix
            // gpkg in either case, so "Roads.GPKG" is listed and "roads.txt" is not.
            for (const QFileInfo& entry :
                 dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
                std::string child = entry.absoluteFilePath().toStdString();
                if (entry.isDir() && !entry.fileName().startsWith('.'))
                    add(item, folderObject(child));
                else if (entry.isFile() && entry.suffix().compare("gpkg", Qt::CaseInsensitive) == 0)
                    add(item, packageObject(child));
            }
        } else if (object->category() == catalog::PersonalGeodatabase) {
            // An exception must not travel out through Qt's signal handling, so a package that
            // cannot be read shows its message in the status line and the rest of the tree stays
            // usable.
            try {
                auto workspace = gdb::createPersonalGeodatabaseFactory()->openFromFile(path, 0);
                for (const auto& name : workspace->featureDatasetNames())
                    add(item, featureDatasetObject(path, name));
            } catch (const std::exception& e) {
                status_->setText(QString::fromStdString(e.what()));
            }
        }
        // Now that the children are known, a node that turned out to be empty loses its expander.
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    void save() {
        auto* item = tree_->currentItem();
        // Trimming comes before the check, so a name of blanks reaches canSave as an empty one and
        // the name returned has no outer spaces.
        std::string name = name_->text().trimmed().toStdString();
        if (!item) {
            status_->setText("Choose where to save.");
            return;
        }
        const auto& location = objectOf(item);
        // A refusal only sets the status text and leaves the dialog open, so the user can change
        // the name or location and try again.
        if (request_.canSave && !request_.canSave(location.get(), name)) {
            status_->setText("A new object of that name cannot be saved there.");
            return;
        }
        // The choice is stored before accept ends the dialog's loop. It holds its own reference to
        // the location, which therefore outlives the tree.
        choice = host::ui::CatalogChoice{location, name};
        accept();
    }

    const host::ui::CatalogSave& request_;
    QLineEdit* look_;
    QTreeWidget* tree_;
    QLineEdit* name_;
    QLabel* status_;
    std::vector<ComPtr<IHostCatalogObject>> objects_;
};

} // namespace

ComPtr<IHostCatalogDialog> HostCatalogDialog::create() {
    return host::com::makeObject<CatalogDialogObject>();
}

namespace {

// Lets folders and packages be browsed for saving a table. Feature datasets are not displayed, so
// a table cannot be placed inside one.
class TableFilter final : public host::com::ComObject<host::com::NoModule, IJqObjectFilter> {
public:
    std::string name() const override { return "Tables"; }
    std::string description() const override { return "Table"; }
    bool canDisplayObject(IHostCatalogObject* object) override {
        if (!object)
            return false;
        std::string category = object->category();
        return category == catalog::Folder || category == catalog::FolderConnection ||
               category == catalog::PersonalGeodatabase;
    }
    bool canChooseObject(IHostCatalogObject*) override { return false; }
    SaveAnswer canSaveObject(IHostCatalogObject* location, const std::string& name) override {
        // Both flags start false, which means that no table can be saved there; a name already
        // taken gives exists true and allowed false.
        SaveAnswer answer;
        if (!location || name.empty())
            return answer;
        std::string category = location->category();
        if (category == catalog::Folder || category == catalog::FolderConnection) {
            // A table in a folder is a dBASE file, so "roads" in /data is looked up as
            // /data/roads.dbf.
            answer.exists = host::fs::fileExists(location->fullName() + "/" + name + ".dbf");
        } else if (category == catalog::PersonalGeodatabase) {
            answer.exists = tableInPackage(location->fullName(), name);
        } else if (category != catalog::FileGeodatabase &&
                   category != catalog::SpatialDatabaseConnection) {
            return answer; // no tables there
        }
        // File geodatabases and spatial connections arrive here without a lookup, so exists is
        // still false and saving is allowed.
        answer.allowed = !answer.exists;
        return answer;
    }

private:
    static bool tableInPackage(const std::string& path, const std::string& name) {
        try {
            auto workspace = gdb::createPersonalGeodatabaseFactory()->openFromFile(path, 0);
            QString wanted = QString::fromStdString(name);
            // Tables and feature classes share one set of names in a package, so both lists are
            // searched. Case is ignored: "parcels" is taken if "PARCELS" exists.
            for (const auto& names : {workspace->tableNames(), workspace->featureClassNames()})
                for (const auto& taken : names)
                    if (QString::fromStdString(taken).compare(wanted, Qt::CaseInsensitive) == 0)
                        return true;
        } catch (...) {
            // A package that cannot be read holds nothing of that name; creating there will
            // report its own failure.
        }
        return false;
    }
};

} // namespace

ComPtr<IJqObjectFilter> HostTableFilter::create() { return host::com::makeObject<TableFilter>(); }

// Passes no workspace, factory or dataset, so internalObjectName and dataset of the result are
// null.
ComPtr<IHostCatalogObject> makeCatalogObject(const std::string& category,
                                             const std::string& fullName,
                                             const std::string& name) {
    return make(category, fullName, name);
}

ComPtr<IHostCatalogObject> folderObject(const std::string& path) {
    return make(catalog::Folder, path, baseName(path), path, gdb::kFolderWorkspaceFactoryProgId);
}

ComPtr<IHostCatalogObject> packageObject(const std::string& path) {
    return make(catalog::PersonalGeodatabase, path, baseName(path), path,
                gdb::kPersonalGeodatabaseFactoryProgId);
}

// The full name joins package and dataset, as in /data/a.gpkg/roads, and is not a real path. The
// package path is therefore passed separately, for dataset() to open.
ComPtr<IHostCatalogObject> featureDatasetObject(const std::string& packagePath,
                                                const std::string& name) {
    return make(catalog::PersonalGeodatabaseFeatureDataset, packagePath + "/" + name, name,
                packagePath, gdb::kPersonalGeodatabaseFactoryProgId, name);
}

std::optional<host::ui::CatalogChoice> runCatalogDialog(const host::ui::CatalogSave& request,
                                                        QWidget* owner) {
    // A window found by its handle takes precedence over the owner passed in. If the lookup gives
    // null or throws, the passed owner stays and the dialog still opens.
    if (request.ownerHwnd) {
        try {
            if (auto* w = widget(request.ownerHwnd))
                owner = w;
        } catch (...) {
        }
    }
    CatalogTree dialog(request, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The choice is copied out before the dialog on the stack is destroyed.
    return dialog.choice;
}

} // namespace host::framework
