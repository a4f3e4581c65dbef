#pragma once

#include <optional>
#include <string>

namespace colony::ads {

enum class AdNetwork { MobileAds, VideoAds };
enum class AdKind { Banner, Interstitial, Rewarded };
enum class AdPosition { Top, Bottom };
enum class ShowResult { Failed, Skipped, Finished };

struct Reward {
  std::string type;
  double amount = 0.0;
};

// A full-screen ad that is up, or the banner strip, for the desktop program to draw.
struct ShowingAd {
  AdKind kind = AdKind::Interstitial;
  AdNetwork network = AdNetwork::MobileAds;
  std::string unit;                    // the ad unit id, or the video placement
  std::optional<double> seconds_left;  // none: stays until closed
};

enum class AdActivity { LoadRequested, Loaded, LoadFailed, ShowRequested, Shown, NotShown, Closed };

// What was asked of a network and what it did, for the trace.
struct AdReport {
  AdActivity activity = AdActivity::ShowRequested;
  AdNetwork network = AdNetwork::MobileAds;
  AdKind kind = AdKind::Interstitial;
  std::string unit;
  std::string detail;  // why not shown, or how a shown ad ended
};

const char* to_string(AdNetwork network);
const char* to_string(AdKind kind);
const char* to_string(ShowResult result);
const char* to_string(AdActivity activity);

}  // namespace colony::ads
