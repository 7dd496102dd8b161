// SPDX-License-Identifier: MIT
#pragma once
// The battle page's arena road: the arena's matches as ten stops with the best stars won at each (a won stop
// replays its level), the boss chest at the road's end that opens once the arena's boss level is first won, and a
// star chest every few stars (or at once for gems). Opening a chest is a short animation the player taps through;
// what a chest holds is drawn from the game's random stream and paid the moment it opens.
#include <string>
#include <vector>

#include "Scripts/shared/ProgressKeys.h"
#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"
#include "engine/routine/Routine.h"

namespace engine {
class Button;
class Image;
class Prefs;
class Text;
}  // namespace engine

namespace game {

class ArenaProgress;

/// What one kind of chest holds: gold and gems drawn from ranges, and card levels given to random unlocked cards.
struct ChestKind {
    static void Describe(engine::FieldTable& t);
    std::string name;      // "boss" or "star"
    int goldMin = 0;
    int goldMax = 0;
    int goldPerArena = 0;  // gold added per arena index of the chest (a boss chest)
    int gemsMin = 0;
    int gemsMax = 0;
    int cardLevels = 0;    // card levels given, each to an unlocked card drawn at random
};

class ArenaRoad : public engine::Component, public ProgressKeys {
public:
    static void Describe(engine::FieldTable& t);

    static constexpr const char* PrefStarChestsOpened = "starChestsOpened";  // int
    static constexpr const char* PrefBossChestsOpened = "bossChestsOpened";  // text: JSON array of arena indices

    engine::Ref<ArenaProgress> progress;  // the arenas and matches whose boards the road is drawn on
    std::vector<ChestKind> chestKinds;
    int starsPerChest = 10;    // stars between two star chests
    int openNowGemPrice = 20;  // gems that open the next star chest at once

    /// The chest board: the chest, its title, the line of what it gave, the hint, and the full-screen tap.
    engine::Ref<engine::GameObject> chestBoard;
    engine::Ref<engine::Image> chestImage;
    engine::Ref<engine::Text> chestTitle;
    engine::Ref<engine::Text> chestItem;
    engine::Ref<engine::Text> chestHint;
    engine::Ref<engine::Button> chestButton;
    engine::Asset<engine::Sprite> chestClosedSprite;
    engine::Asset<engine::Sprite> chestOpenSprite;

    void Start() override;
    void Update() override;

    /// Level indices of an arena's stops, in match order (from the lobby's level order).
    std::vector<int> StopLevels(int arena) const;
    /// The boss chest of an arena: earned once its last stop's level has been won; false once opened.
    bool BossChestReady(int arena) const;
    bool BossChestOpened(int arena) const;
    /// Star chests earned by the stars and not opened yet.
    int StarChestsReady() const;
    /// Stars counted toward the next star chest (0 to starsPerChest).
    int StarsTowardNextChest() const;

    /// Opens the arena's boss chest when it is ready.
    bool OpenBossChest(int arena);
    /// Opens a star chest: a ready one, or else one bought at once for gems. False when neither.
    bool OpenStarChest();
    /// Plays a won stop's level again (sets the replay and starts the battle).
    void ReplayStop(int arena, int match);
    /// The arena whose board shows now (-1 when none).
    int ShownArena() const;
    /// True while the chest board shows.
    bool ChestShowing() const;
    /// The chest board's tap: the next step of the opening.
    void TapChest();
    /// Shows another arena's board: -1 the earlier one, +1 the later one (never past the arena reached).
    void Browse(int step);

    /// Redraws the shown arena's road at the next frame.
    void MarkDirty() { _drawn = -2; }
    /// The stops a board's road holds ("Road/Stop0", "Road/Stop1", ...).
    static int StopCount(const engine::GameObject& board);
    /// Gives a board one stop per match of its arena (the boss's stop stays the last, the stops are
    /// spread evenly over the road); nothing changes for an arena of no more matches than the road shows.
    void LayOutStops(engine::GameObject& board, int matches);

private:
    struct Content {
        std::string title;
        std::vector<std::string> lines;
    };
    void Draw(int arena);
    /// Draws and pays what a chest of this kind holds; the lines say what it gave.
    Content Pay(const ChestKind& kind, int arena, const std::string& title);
    const ChestKind* Kind(const std::string& name) const;
    void StartOpening(Content content);
    engine::GameObject* Board(int arena) const;

    int _drawn = -2;  // the arena drawn last (-2: draw again)
    Content _opening;
    int _step = 0;  // 0: closed chest shown; k: line k-1 shown; past the lines: closes
};

}  // namespace game
