#include "Scripts/UIManager.h"

#include "engine/core/FieldTraits.h"

namespace game {

void UIManager::Describe(engine::FieldTable& t) {
    t.Add("roguelikeBoard", &UIManager::roguelikeBoard);
    t.Add("coinCanvas", &UIManager::coinCanvas);
    t.Add("coinFlyContainer", &UIManager::coinFlyContainer);
    t.Add("coinBarRect", &UIManager::coinBarRect);
}

// Placeholder until the HUD lands.
void UIManager::SetCoins(int) {}

}  // namespace game
