// Snapshots of a shapefile or dBASE file set, so an edit session (or one edit operation)
// can be undone byte for byte: the files are copied into a hidden folder beside the set
// before the first write, put back on discard and dropped on save. A journal left by a
// process that died is put back the next time the set is opened.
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
    void take() const;
    // Puts the files back as they were (files made since are removed) and drops it.
    void restore() const;
    void drop() const;
    // On open: a complete journal whose process is gone is restored, an incomplete one
    // dropped. Returns true when files were put back.
    bool recoverIfOrphaned() const;

    std::string folder() const;

private:
    std::string base_;
    std::string tag_;
};

} // namespace host::geodatabase::detail
