/*
 * Checks that a ScriptedUi replaces the user interface service while it lives, logging messages
 * and answering questions from a queue.
 */
#include "host/framework/ScriptedUi.h"

#include <gtest/gtest.h>

using host::ui::Answer;
using host::ui::Buttons;

TEST(ScriptedUi, RecordsBoxesAndAnswersFromItsQueue) {
    host::testing::ScriptedUi ui;
    ui.answer(Answer::No);
    EXPECT_EQ(host::ui::service().message("Delete?", "", Buttons::YesNo), Answer::No);
    host::ui::messageBox("Done!!!");
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Delete?", "Done!!!"}));
    EXPECT_TRUE(ui.unanswered().empty());

    // A question nobody scripted is a test failure, not a hang.
    EXPECT_EQ(host::ui::service().message("Save?", "", Buttons::YesNoCancel), Answer::Cancel);
    // With the queue empty the question was answered Cancel and noted here, so a test can detect
    // it.
    EXPECT_EQ(ui.unanswered().size(), 1u);
}

TEST(ScriptedUi, RestoresThePreviousServiceWhenDestroyed) {
    host::ui::Service* before = &host::ui::service();
    {
        host::testing::ScriptedUi ui;
        // Construction alone installs it.
        EXPECT_EQ(&host::ui::service(), &ui);
    }
    EXPECT_EQ(&host::ui::service(), before);
}
