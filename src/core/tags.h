#pragma once
// The tags by which the game's objects find each other, and that rays and contacts
// test: each spelt once, exactly as the scenes carry them.

#include <string_view>

#include "platform/camera/camera.h"
#include "platform/scene/game_object.h"

namespace colony::tags {

inline constexpr std::string_view kPlayer = "Player";
inline constexpr std::string_view kPlayer_coll = "Player_coll";  // the collider the animal bites
inline constexpr std::string_view kPick = "pick";                // food and carriable objects
inline constexpr std::string_view kEnemy = "enemy";              // ground enemies
inline constexpr std::string_view kClan_member = "Clan_member";  // clan members of the player's group
inline constexpr std::string_view kClan_Member = "Clan_Member";  // the ones the flying enemy looks for
inline constexpr std::string_view kQueen_guard = "Queen_guard";
inline constexpr std::string_view kQueen = "Queen";
inline constexpr std::string_view kUntagged = colony::kUntagged;  // a captive clan member until rescued
inline constexpr std::string_view kCheckpoint = "Checkpoint";
inline constexpr std::string_view kWp = "wp";  // waypoints to be renumbered
inline constexpr std::string_view kMainCamera = kMainCameraTag;
inline constexpr std::string_view kFire = "fire";  // hurts a ground enemy on contact
inline constexpr std::string_view kWall = "wall";  // a timed projectile logs its contact
inline constexpr std::string_view kFire_Attack = "Fire_Attack";
inline constexpr std::string_view kElectric_Attack = "Electric_Attack";

}  // namespace colony::tags
