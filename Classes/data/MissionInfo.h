// The offline mission the server offers, copied from the last GetMissionResponse.
#pragma once

class MissionInfo {
public:
    // The last GetMissionResponse succeeded and the mission is not finished or given up.
    bool available = false;
    int missionId = 0;
    int rewardCoin = 0;
    int feeCoin = 0;
    int timeLimit = 0;  // seconds of play
    int target = 0;     // correct answers to reach
};
