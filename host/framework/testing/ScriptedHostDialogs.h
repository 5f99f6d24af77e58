// Test double for the application's host dialogs.
#pragma once

#include "host/framework/HostApplication.h"

#include <functional>
#include <map>
#include <vector>

namespace host::framework {

// Host dialogs for tests: each show is recorded; a dialog stays visible for the number of
// polls scripted for it (0 when none), then closes and runs its closing action once (a
// test sets another printer there, as a person choosing one would).
class ScriptedHostDialogs final : public HostApplication::HostDialogs {
public:
    struct Shown {
        int dialog;
        host::com::Variant argument;
    };
    void script(int dialog, int polls, std::function<void()> onClose = {}) {
        scripts_[dialog] = {polls, std::move(onClose)};
    }
    const std::vector<Shown>& shown() const { return shown_; }
    void show(int dialog, const host::com::Variant& argument) override {
        shown_.push_back({dialog, argument});
        open_[dialog] = scripts_.count(dialog) ? scripts_[dialog].polls : 0;
    }
    bool visible(int dialog) override {
        auto it = open_.find(dialog);
        if (it == open_.end())
            return false;
        if (it->second-- > 0)
            return true;
        open_.erase(it);
        if (auto& f = scripts_[dialog].onClose)
            f();
        return false;
    }

private:
    struct Script {
        int polls = 0;
        std::function<void()> onClose;
    };
    std::map<int, Script> scripts_;
    std::map<int, int> open_;
    std::vector<Shown> shown_;
};

} // namespace host::framework
