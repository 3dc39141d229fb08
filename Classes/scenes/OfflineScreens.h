// Registers the offline games' screens and dialogs with the router: practice, the day's
// mission, a mission rejoined after a restart, and the practice-fee and mission dialogs the home
// screen opens.
#pragma once

class ScreenRouter;

namespace OfflineScreens {

void install(ScreenRouter& router);
// True when the question database holds at least one question (practice can be offered).
bool hasPracticeQuestions();

}  // namespace OfflineScreens
