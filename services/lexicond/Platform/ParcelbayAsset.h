#pragma once

// A downloadable asset of the platform's asset framework, as the dictionary
// asset layer sees it. Implementations are safe to query from any thread.
namespace lexicond::support {

class ParcelbayAsset {
 public:
  virtual ~ParcelbayAsset() = default;
  // Whether the asset was on the device when it was queried.
  virtual bool wasLocal() const = 0;
  // Whether the asset framework may delete it.
  virtual bool wasPurgeable() const = 0;
};

}  // namespace lexicond::support
