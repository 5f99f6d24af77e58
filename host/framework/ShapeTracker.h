// The rubber band: the user drags a rectangle on a view, from the press that is under way
// to the release. The program's view does the dragging; tests install a script.
#pragma once

#include "host/carto/Carto.h"

#include <deque>
#include <optional>

namespace host::framework {

// What a view offers a tracker: a rectangle in the display's world units (page units on
// the layout, map units in a data view), or nothing when the drag was abandoned (Escape).
class TrackerSurface {
public:
    virtual ~TrackerSurface() = default;
    virtual std::optional<host::carto::Box> track(IHostDisplay* display, IHostSymbol* symbol) = 0;
};

// Installs the surface trackers use (not owned; null removes it); returns the previous one.
TrackerSurface* setTrackerSurface(TrackerSurface* surface);

struct HostShapeTracker {
    // Runs a nested loop while the user drags; a new envelope, or null when abandoned or
    // when there is no view to drag on. symbol (may be null) is the outline while dragging.
    static ComPtr<IHostEnvelope> trackNew(const ComPtr<IHostDisplay>& display,
                                          const ComPtr<IHostSymbol>& symbol);
};

// Tests: answers trackers from a queue (installs itself for its lifetime); an empty queue
// answers nothing.
class ScriptedTracker final : public TrackerSurface {
public:
    ScriptedTracker() { previous_ = setTrackerSurface(this); }
    ~ScriptedTracker() override { setTrackerSurface(previous_); }
    ScriptedTracker(const ScriptedTracker&) = delete;
    ScriptedTracker& operator=(const ScriptedTracker&) = delete;

    void answer(std::optional<host::carto::Box> box) { answers_.push_back(box); }
    int calls() const { return calls_; }
    std::optional<host::carto::Box> track(IHostDisplay*, IHostSymbol*) override {
        ++calls_;
        if (answers_.empty())
            return std::nullopt;
        auto a = answers_.front();
        answers_.pop_front();
        return a;
    }

private:
    TrackerSurface* previous_ = nullptr;
    std::deque<std::optional<host::carto::Box>> answers_;
    int calls_ = 0;
};

} // namespace host::framework
