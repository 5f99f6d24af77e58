// The objects the application lends the system besides itself: the command items, the
// status bar with its progressor, the template list and the item definitions toolbars fill.
// The framework's own.
#pragma once

#include "host/com/ComObject.h"
#include "host/com/Error.h"
#include "host/framework/HostApplication.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace host::framework::detail {

using host::com::makeObject;

template <class... I> using Object = host::com::ComObject<host::com::NoModule, I...>;

// Being noreturn, it can end a branch in a function that returns a value without a dummy return
// after it.
[[noreturn]] inline void fail(HRESULT hr, const std::string& text) {
    throw host::Error(hr, "Plotvane", text);
}

class ItemDef final : public Object<IHostItemDef> {
public:
    std::string id() const override { return id_; }
    void setId(const std::string& progId) override { id_ = progId; }
    bool group() const override { return group_; }
    void setGroup(bool value) override { group_ = value; }

private:
    std::string id_;
    bool group_ = false;
};

// The items are fixed at construction, so count and the valid indexes never change during the
// object's life.
class TemplateList final : public Object<IHostTemplateList> {
public:
    explicit TemplateList(std::vector<std::string> items) : items_(std::move(items)) {}
    int count() const override { return int(items_.size()); }
    std::string item(int index) const override {
        // The negative test must come before the cast to size_t, which would turn -1 into a huge
        // index.
        if (index < 0 || index >= count())
            fail(E_INVALIDARG, "Invalid template index");
        return items_[std::size_t(index)];
    }

private:
    std::vector<std::string> items_;
};

// Holds the progress state and passes the whole of it to one listener after each change of text,
// position, range or visibility. A setter reports even when the value is the same as before.
class ProgressBar final : public Object<IHostProgressBar, IHostProgressRange> {
public:
    std::string message() const override { return state_.message; }
    void setMessage(const std::string& text) override {
        state_.message = text;
        changed();
    }
    int position() const override { return state_.position; }
    void setPosition(int value) override {
        // std::clamp is undefined when its upper bound lies below its lower one, so the upper
        // bound is raised to the minimum if needed. With minimum 10 and maximum 0 the bounds
        // become 10 and 10, and the position is 10.
        state_.position =
            std::clamp(value, state_.minimum, std::max(state_.minimum, state_.maximum));
        changed();
    }
    // Going through setPosition keeps the move inside the range: at 95 with a step of 10 and a
    // maximum of 100 it stops at 100. A negative step moves back, at most to the minimum.
    void step() override { setPosition(state_.position + step_); }
    bool visible() const override { return state_.visible; }
    void show() override {
        state_.visible = true;
        changed();
    }
    void hide() override {
        state_.visible = false;
        changed();
    }
    int minRange() const override { return state_.minimum; }
    // The two ends may be set in either order, since setPosition copes with a minimum above the
    // maximum. The position itself is not adjusted here; it is clamped at the next setPosition or
    // step.
    void setMinRange(int value) override {
        state_.minimum = value;
        changed();
    }
    int maxRange() const override { return state_.maximum; }
    void setMaxRange(int value) override {
        state_.maximum = value;
        changed();
    }
    int stepValue() const override { return step_; }
    // The step is not part of the reported state, so the listener is not called.
    void setStepValue(int value) override { step_ = value; }

    std::function<void(const HostApplication::Progress&)> listener;

private:
    void changed() {
        // Calling an empty std::function throws, and the bar has to work before a listener is
        // attached.
        if (listener)
            listener(state_);
    }
    HostApplication::Progress state_;
    int step_ = 1;
};

class StatusBar final : public Object<IHostStatusBar> {
public:
    ComPtr<IHostProgressBar> progressBar() override { return progress_; }
    // Gives the framework the concrete object, whose listener is not reachable through
    // IHostProgressBar.
    ProgressBar& progress() { return *progress_; }
    std::string message(int pane) const override {
        // A pane that was never set reads as empty text, whereas writing to a negative pane
        // throws.
        return pane >= 0 && pane < int(panes_.size()) ? panes_[std::size_t(pane)] : "";
    }
    void setMessage(int pane, const std::string& text) override {
        if (pane < 0)
            fail(E_INVALIDARG, "Invalid status bar pane");
        // Panes come into being on first use: setting pane 3 of an empty bar creates panes 0 to 3
        // and leaves 0 to 2 empty.
        if (pane >= int(panes_.size()))
            panes_.resize(std::size_t(pane) + 1);
        panes_[std::size_t(pane)] = text;
        // The text is stored before the call, so a listener that reads message(pane) already gets
        // the new text.
        if (listener)
            listener(pane, text);
    }
    std::function<void(int, const std::string&)> listener;

private:
    ComPtr<ProgressBar> progress_ = makeObject<ProgressBar>();
    std::vector<std::string> panes_;
};

// A command as the command bars lend it: its item members, and its own ICommand members
// passed through.
class CommandItem final : public Object<IHostCommandItem, ICommand> {
public:
    CommandItem(std::string id, CLSID clsid, ComPtr<ICommand> command)
        : id_(std::move(id)), clsid_(clsid), command_(std::move(command)) {}

    std::string id() const override { return id_; }
    // This const caption and the non-const one below override separate virtuals; both ask the
    // wrapped command each time, so a changing caption is never stale.
    std::string caption() const override { return command_->caption(); }
    void execute() override {
        // A disabled command is silently skipped here, while onClick below passes the click on
        // without asking; callers of onClick have to test enabled themselves.
        if (command_->enabled())
            command_->onClick();
    }

    bool enabled() override { return command_->enabled(); }
    bool checked() override { return command_->checked(); }
    std::string name() override { return command_->name(); }
    std::string caption() override { return command_->caption(); }
    std::string tooltip() override { return command_->tooltip(); }
    std::string message() override { return command_->message(); }
    std::string helpFile() override { return command_->helpFile(); }
    std::int32_t helpContextId() override { return command_->helpContextId(); }
    std::int32_t bitmap() override { return command_->bitmap(); }
    std::string category() override { return command_->category(); }
    void onCreate(const ComPtr<IUnknown>& hook) override { command_->onCreate(hook); }
    void onClick() override { command_->onClick(); }

    const CLSID& clsid() const { return clsid_; }
    const ComPtr<ICommand>& command() const { return command_; }

private:
    std::string id_;
    CLSID clsid_;
    ComPtr<ICommand> command_;
};

} // namespace host::framework::detail
