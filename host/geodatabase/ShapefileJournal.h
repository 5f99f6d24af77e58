// Snapshots of a shapefile or dBASE file set, so an edit session (or one edit operation)
// can be undone byte for byte: the files are copied into a hidden folder beside the set
// before the first write, put back on discard and dropped on save. A journal left by a
// process that died is put back the next time the set is opened, unless its session had
// written its commit mark: a save closes every set, marks the session, then drops the
// journals, so a save over several sets is all or nothing.
#pragma once

#include <string>

namespace host::geodatabase::detail {

class ShapefileJournal {
public:
    // base: the set's path without extension ("/data/grid"); tag tells journals of one
    // set apart ("session", "operation").
    ShapefileJournal(std::string base, std::string tag);

    bool exists() const;
    // Copies every file of the set that exists; the journal counts only once complete.
    // session names the edit session whose commit mark keeps the new files.
    void take(const std::string& session = {}) const;
    // Puts the files back as they were (files made since are removed) and drops it.
    void restore() const;
    void drop() const;
    // On open: a complete session journal whose process is gone is restored (dropped when
    // its session's commit mark is there), an incomplete one dropped, an operation journal
    // dropped (its session journal holds the state to go back to). Returns true when files
    // were put back.
    bool recoverIfOrphaned() const;

    std::string folder() const;

    // The commit mark of one edit session in a folder of sets.
    static void markCommitted(const std::string& folder, const std::string& session);
    static void removeMark(const std::string& folder, const std::string& session);
    // Recovers every journal in a folder left by a process that is gone, and removes the
    // commit marks no journal needs any more.
    static void recoverFolder(const std::string& folder);

private:
    std::string base_;
    std::string tag_;
};

// Test seam: called at the steps of a save over shapefile sets ("closed" after each set is
// closed, "marked", "dropped" after each journal goes), so a kill test can end the process
// between them. Null (the default) does nothing.
using SaveStepHook = void (*)(const char* step);
void setSaveStepHook(SaveStepHook hook);
void saveStep(const char* step);

} // namespace host::geodatabase::detail
