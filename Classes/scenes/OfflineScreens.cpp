/*
 * Tells the router how to build the offline practice and mission screens and the dialogs that lead
 * to them. The screen factories pair a fresh controller with an OfflinePlayScene, while the dialog
 * factories pass the caller's confirm callback to the dialog's go button. Practice also depends on
 * the question database: with no questions in it, the fee dialog gives way to a notice.
 */
#include "scenes/OfflineScreens.h"

#include <algorithm>

#include "base/widget/InfoDialog.h"
#include "controllers/MissionController.h"
#include "controllers/PracticeController.h"
#include "data/DataBaseHelper.h"
#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "engine/base/Log.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "scenes/MissionDialog.h"
#include "scenes/OfflinePlayScene.h"
#include "scenes/PracticeFeeDialog.h"
#include "scenes/ScreenRouter.h"

namespace OfflineScreens {

// One level with a question is enough. Levels whose list is empty are passed over, so a map that
// has entries but no questions still gives false.
bool hasPracticeQuestions() {
    for (const auto& [grade, questions] : db::DataBaseHelper::shared()->questionsByLevel)
        if (!questions.empty())
            return true;
    return false;
}

void install(ScreenRouter& router) {
    router.registerScreen(screens::PRACTICE, [](engine::Ref*) {
        return OfflinePlayScene::createScene(PracticeController::create(), screens::PRACTICE);
    });
    router.registerScreen(screens::MISSION, [](engine::Ref*) {
        return OfflinePlayScene::createScene(MissionController::create(), screens::MISSION);
    });
    // The argument must be a ReconnectionResponse. The cast turns null or another type into null,
    // and the factory then returns no scene.
    router.registerScreen(screens::MISSION_REJOIN, [](engine::Ref* argument) -> engine::Scene* {
        auto* rejoin = dynamic_cast<msocket::ReconnectionResponse*>(argument);
        if (rejoin == nullptr)
            return nullptr;
        qozuser::UserData::shared()->gameId = static_cast<int>(rejoin->gameId);
        MissionController* controller = MissionController::create();
        engine::Scene* scene = OfflinePlayScene::createScene(controller, screens::MISSION);
        // A restarted client may not have the offer any more; the clock's full length is at
        // least what is left of it.
        controller->totalTime = std::max(controller->totalTime, rejoin->missionRemainingSeconds);
        // Comes last, when the scene exists and totalTime has been raised: a total of 300 with 90
        // seconds left stays 300, while a total of 0 becomes 90.
        controller->enterReconnectionState(rejoin);
        return scene;
    });
    router.registerDialog(dialogs::PRACTICE_FEE, [](const DialogArguments& arguments) -> BaseDialog* {
        if (!hasPracticeQuestions()) {
            // Nothing to practise on: say so before any fee is asked for.
            engine::log("OfflineScreens: the question database is empty; practice is not offered");
            InfoDialog* info = InfoDialog::create(false);
            if (info != nullptr)
                info->setContent(LocalizedString("OFFLINE_NO_QUESTIONS"));
            return info;
        }
        PracticeFeeDialog* dialog = PracticeFeeDialog::create();
        if (dialog == nullptr)
            return nullptr;
        dialog->updateCoin(arguments.number);
        dialog->setGoButtonCallback(arguments.onConfirm);
        return dialog;
    });
    router.registerDialog(dialogs::MISSION, [](const DialogArguments& arguments) -> BaseDialog* {
        MissionDialog* dialog = MissionDialog::create();
        if (dialog != nullptr)
            dialog->setGoButtonCallback(arguments.onConfirm);
        return dialog;
    });
}

}  // namespace OfflineScreens
