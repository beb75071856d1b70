// The decision table from expert feedback to tracked events, over a
// recording sink of the event-tracking stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ValueCodec.h"
#include "platform/log/Log.h"
#include "services/eventjournal/BasicLogger.h"
#include "services/eventjournal/Eventjournal.h"

namespace {

using eventtracking::TrackedEvent;
using tandemor::TDXFeedback;

// Renders a tracked event as one line: "kind event k=v k=v [converted]".
std::string line(const TrackedEvent& e) {
  // Indexed by the numeric value of TrackedEvent::Kind, so the order must match that enum.
  static const char* kinds[] = {"scalar", "opportunity", "conversion"};
  std::string out = std::string(kinds[static_cast<int>(e.kind)]) + " " + e.featureId + "." + e.event;
  for (const auto& [name, value] : e.properties)
    out += " " + name + "=" + (value.isString() ? value.stringValue() : platform::encodeJson(value).bytes);
  // The suffix appears only when the event carries a conversion flag, so a plain opportunity and
  // an unconverted one give different lines.
  if (e.converted) out += *e.converted ? " converted" : " unconverted";
  return out;
}

// Collects rendered events for as long as it lives. The sink is process-wide, so keep one recorder
// at a time: a second would take over the events, and its destructor would remove the sink for
// both.
class Recorder {
 public:
  Recorder() {
    // The sink captures this, so the recorder must stay at its address while installed.
    eventtracking::setSink([this](const TrackedEvent& e) { fLines.push_back(line(e)); });
  }
  // Runs before fLines is destroyed, so the sink is gone before the vector it writes to.
  ~Recorder() { eventtracking::setSink({}); }
  const std::vector<std::string>& lines() const { return fLines; }

 private:
  std::vector<std::string> fLines;
};

// Builds feedback with the given number of items and one recorded outcome. The defaults stand for
// subtype ZeroKeyword, no reason bits and category Apps; other categories read as not shown.
TDXFeedback feedback(size_t items, int64_t outcome, uint8_t subtype = 1, uint64_t reason = 0, uint64_t category = 0) {
  TDXFeedback f;
  for (size_t i = 0; i < items; ++i) f.predictedItemsShown.push_back("item" + std::to_string(i));
  f.outcomes[category] = outcome;
  f.launchInfo.consumerSubtype = subtype;
  f.prediction.reason = reason;
  return f;
}

// Runs each row through the whole plug-in and compares the complete list of lines, so a missing,
// extra or reordered event fails, as does a changed property order.
TEST(BasicLogger, DecisionTable) {
  struct Case {
    const char* name;
    std::string expert;
    TDXFeedback feedback;
    // 2 is the home screen and 4 the launcher; this choice decides whether a row expects ZKW
    // events or BLL events.
    uint64_t consumer;
    // Expected lines, in the order in which they are tracked.
    std::vector<std::string> events;
  };
  // Prefix of the expert center's own events. The launcher events have the feature BLL and are
  // written out in full.
  const std::string F = "TandemorExpertCenter.";
  // Some rows fix edge values. Twelve items are recorded as 9, the top of the item range. Reasons
  // 0x801 still count as a hero app although their lowest bit is Time, while 0x14 is reported
  // under its lowest bit, Routine. Subtype 200 has no name and is sanitized without suppressing
  // the event. Only outcome 0 makes PredictionsShown converted: engaged other (5) and engaged
  // elsewhere (6) stay unconverted. In the launcher rows a Shown event comes first, and an
  // engagement adds a second event after it.
  std::vector<Case> cases = {
      {"home screen, app expert, engaged", "AppPredictionExpert", feedback(3, 0), 2,
       {"opportunity " + F + "ZKWShown consumerSubtype=ZeroKeyword",
        "conversion " + F + "ZKWEngaged consumerSubtype=ZeroKeyword",
        "scalar " + F + "ZKWPredictions_itemsShown category=Apps expert=AppPredictionExpert consumerSubtype=ZeroKeyword itemsShown=3",
        "scalar " + F + "ZKWPredictions_detailedOutcomes category=Apps consumerSubtype=ZeroKeyword outcome=Engaged",
        "opportunity " + F + "PredictionsShown category=Apps expert=AppPredictionExpert consumer=HomeScreen consumerSubtype=ZeroKeyword converted"}},
      {"home screen, other valid expert, engaged: conversion without opportunity", "ActionPredictionExpert",
       feedback(1, 0), 2,
       {"conversion " + F + "ZKWEngaged consumerSubtype=ZeroKeyword",
        "scalar " + F + "ZKWPredictions_itemsShown category=Apps expert=ActionPredictionExpert consumerSubtype=ZeroKeyword itemsShown=1",
        "scalar " + F + "ZKWPredictions_detailedOutcomes category=Apps consumerSubtype=ZeroKeyword outcome=Engaged",
        "opportunity " + F + "PredictionsShown category=Apps expert=ActionPredictionExpert consumer=HomeScreen consumerSubtype=ZeroKeyword converted"}},
      {"home screen, unknown expert, ignored: only the detailed outcome", "SomeOtherExpert", feedback(2, 1), 2,
       {"scalar " + F + "ZKWPredictions_detailedOutcomes category=Apps consumerSubtype=ZeroKeyword outcome=Ignored"}},
      {"twelve items are clamped", "AppPredictionExpert", feedback(12, 2), 2,
       {"opportunity " + F + "ZKWShown consumerSubtype=ZeroKeyword",
        "scalar " + F + "ZKWPredictions_itemsShown category=Apps expert=AppPredictionExpert consumerSubtype=ZeroKeyword itemsShown=9",
        "scalar " + F + "ZKWPredictions_detailedOutcomes category=Apps consumerSubtype=ZeroKeyword outcome=Rejected",
        "opportunity " + F + "PredictionsShown category=Apps expert=AppPredictionExpert consumer=HomeScreen consumerSubtype=ZeroKeyword unconverted"}},
      {"launcher hero app, abandoned: one shown event", "com.orvane.Brightlull", feedback(1, 3, 4, 0x800), 4,
       {"opportunity " + F + "PredictionsShown category=Apps expert=com.orvane.Brightlull consumer=Launcher consumerSubtype=Dock unconverted",
        "scalar BLL.HeroAppSuggestion category=installed consumer=Dock event=Shown"}},
      {"launcher hero app, engaged", "com.orvane.Brightlull", feedback(1, 0, 3, 0x801), 4,
       {"opportunity " + F + "PredictionsShown category=Apps expert=com.orvane.Brightlull consumer=Launcher consumerSubtype=AppDrawer converted",
        "scalar BLL.HeroAppSuggestion category=installed consumer=AppDrawer event=Shown",
        "scalar BLL.HeroAppSuggestion category=installed consumer=AppDrawer event=Engaged"}},
      {"launcher suggestion engaged elsewhere: single reason", "com.orvane.Brightlull", feedback(1, 6, 1, 0x14), 4,
       {"opportunity " + F + "PredictionsShown category=Apps expert=com.orvane.Brightlull consumer=Launcher consumerSubtype=ZeroKeyword unconverted",
        "scalar BLL.BLLAppSuggestion consumer=Suggestions reason=Routine event=Shown",
        "scalar BLL.BLLAppSuggestion consumer=Suggestions reason=Routine event=EngagedElsewhere"}},
      {"launcher expert on the home screen: no launcher events", "com.orvane.Brightlull", feedback(1, 5, 1, 0x800), 2,
       {"scalar " + F + "ZKWPredictions_itemsShown category=Apps expert=com.orvane.Brightlull consumerSubtype=ZeroKeyword itemsShown=1",
        "scalar " + F + "ZKWPredictions_detailedOutcomes category=Apps consumerSubtype=ZeroKeyword outcome=EngagedOther",
        "opportunity " + F + "PredictionsShown category=Apps expert=com.orvane.Brightlull consumer=HomeScreen consumerSubtype=ZeroKeyword unconverted"}},
      {"unmapped subtype is sanitized", "AppPredictionExpert", feedback(1, 4, 200), 2,
       {"opportunity " + F + "ZKWShown consumerSubtype=<sanitized>",
        "scalar " + F + "ZKWPredictions_itemsShown category=Apps expert=AppPredictionExpert consumerSubtype=<sanitized> itemsShown=1",
        "scalar " + F + "ZKWPredictions_detailedOutcomes category=Apps consumerSubtype=<sanitized> outcome=NotShown",
        "opportunity " + F + "PredictionsShown category=Apps expert=AppPredictionExpert consumer=HomeScreen consumerSubtype=<sanitized> unconverted"}},
  };
  for (const auto& c : cases) {
    // Adds the row's name to a failure message, since all rows share one assertion.
    SCOPED_TRACE(c.name);
    // A new recorder for each row starts with no lines, so events cannot carry over from the row
    // before.
    Recorder recorder;
    Eventjournal plugin;
    // Category 0 matches the default under which feedback() stores the outcome; with another
    // category the rows would read as not shown.
    plugin.logForExpert(c.expert, c.feedback, 0, c.consumer);
    EXPECT_EQ(recorder.lines(), c.events);
  }
}

// With no predicted items there must be no event at all, even for a known expert on the home
// screen, and the log has to say why.
TEST(BasicLogger, FeedbackWithoutItemsIsOnlyLogged) {
  Recorder recorder;
  // The capture has to exist before the call below, whose log messages it is checked for.
  platform::log::Capture capture;
  Eventjournal().logForExpert("AppPredictionExpert", feedback(0, 0), 1, 2);
  EXPECT_TRUE(recorder.lines().empty());
  EXPECT_TRUE(capture.contains("predictedItemsShown is empty/nil on feedback for category"));
  EXPECT_TRUE(capture.contains("Skipping sumstatd logging."));
}

// Category 0 is ignored and category 3 engaged. Asking for 3 must give "converted"; reading the
// wrong entry would give "unconverted". Consumer 1 is Search, so neither home-screen nor launcher
// events are expected.
TEST(BasicLogger, CategoryOutcomeIsTheRequestedCategory) {
  Recorder recorder;
  TDXFeedback f = feedback(1, 1, 1, 0, 0);
  f.outcomes[3] = 0;  // engaged only in the widgets category
  // Calls the logger directly, without the plug-in's principal around it.
  BasicLogger().logForExpert("WidgetPredictionExpert", f, 3, 1);
  EXPECT_EQ(recorder.lines(),
            std::vector<std::string>{"opportunity TandemorExpertCenter.PredictionsShown category=Widgets "
                                     "expert=WidgetPredictionExpert consumer=Search consumerSubtype=ZeroKeyword converted"});
}

}  // namespace
