#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Strings.h"

#include <string>
#include <vector>

namespace {

using namespace ax;

// The movie snippets: film rows with rating and review views, the detail
// view with its buttons and runtime, theatre chevron buttons with their
// showtime lists, chevron and attribution cells, credits and showtime views.
class CinemalineTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    LocaleSettings::shared().locale = "en_US";
    LocaleSettings::shared().timeZone = "UTC";
    defineHost();
    loadBundle("Cinemaline");
  }

  static Value label(const char* text) {
    Value l = vl::makeView("VLLabel", makeRect(0, 0, 80, 20));
    if (text) l.send("setText:", text);
    return l;
  }

  static void defineHost() {
    ClassBuilder("OvessaUIBorderedLabelView", "VLView").variable("_ratingLabel", "VLLabel");
    ClassBuilder("OvessaMoviesRottenTomatoesRatingView", "VLView")
        .variable("_percentageLabel", "VLLabel")
        .property("fresh", "bool")
        .method("_isFresh", "bool()", [](Call& c) -> Value { return c.self().send("fresh"); });
    ClassBuilder("OvessaMoviesMovieListCellView", "VLView")
        .variable("_movieTitleLabel", "VLLabel")
        .variable("_showtimeLabel", "VLLabel")
        .variable("_ratingView", "OvessaUIBorderedLabelView")
        .variable("_tomatoView", "OvessaMoviesRottenTomatoesRatingView");
    ClassBuilder("OvessaUIChevronButton", "VLButton");
    ClassBuilder("OvessaMoviesMovieInfoView", "VLView").variable("_runtimeValueLabel", "VLLabel");
    ClassBuilder("OvessaMoviesDetailView", "VLView")
        .property("watchTrailerButton", "VLButton")
        .property("reviewsButton", "OvessaUIChevronButton")
        .variable("_movieInfoView", "OvessaMoviesMovieInfoView")
        .method("initWithFrame:movieDetailSnippet:", "object(struct ZRRect, object)", [](Call& c) -> Value {
          const Value& self = c.self();
          self.send("initWithFrame:", c.arg(0));
          self.send("setWatchTrailerButton:", vl::makeView("VLButton", {}));
          self.send("setReviewsButton:", vl::makeView("OvessaUIChevronButton", {}));
          Value info = vl::makeView("OvessaMoviesMovieInfoView", {});
          info.object()->setVariable("_runtimeValueLabel", label(c.arg(1).string() ? c.arg(1).string()->c_str() : nullptr));
          self.object()->setVariable("_movieInfoView", info);
          return self;
        });
    ClassBuilder("OvessaMoviesShowtimeListView", "VLView").property("showtimes", "object");
    ClassBuilder("FJCalendar").property("date", "object");
    ClassBuilder("FJMovieShowtime").property("showtime", "FJCalendar");
    ClassBuilder("OvessaMoviesChevronButton", "VLButton")
        .property("primaryString", "object")
        .property("secondaryString", "object")
        .property("accessoryString", "object")
        .property("showtimeListView", "OvessaMoviesShowtimeListView")
        .property("userInteractionEnabled", "bool");
    ClassBuilder("OvessaMoviesMovieCreditsView", "VLView")
        .variable("_directorLabel", "VLLabel")
        .variable("_starringLabel", "VLLabel")
        .method("initWithFrame:movieDetailSnippet:", "object(struct ZRRect, object)", [](Call& c) -> Value {
          c.self().send("initWithFrame:", c.arg(0));
          c.selfObject()->setVariable("_directorLabel", label("Director"));
          c.selfObject()->setVariable("_starringLabel", label("Starring"));
          return c.self();
        });
    ClassBuilder("OvessaMoviesChevronCell", "VLTableViewCell").property("chevronButton", "object");
    ClassBuilder("OvessaMoviesAttributionCell", "VLTableViewCell").variable("_titleLabel", "VLLabel");
    ClassBuilder("OvessaMoviesIndividualShowtimeView", "VLView")
        .variable("_timeLabel", "VLLabel")
        .variable("_showtimeTypeLabel", "VLLabel")
        .method("setSelected:", "void(bool)", [](Call&) -> Value { return {}; })
        .method("setHighlighted:", "void(bool)", [](Call&) -> Value { return {}; });
  }

  static Value ratingView(const char* percentage, bool fresh) {
    Value v = hostObject("OvessaMoviesRottenTomatoesRatingView", {{"_percentageLabel", label(percentage)}});
    v.send("setFresh:", fresh);
    return v;
  }

  static Value showtime(const Value& date) {
    Value calendar = make("FJCalendar");
    calendar.send("setDate:", date);
    Value s = make("FJMovieShowtime");
    s.send("setShowtime:", calendar);
    return s;
  }

  static Value theatreButton(std::vector<Value> showtimes) {
    Value list = vl::makeView("OvessaMoviesShowtimeListView", {});
    list.send("setShowtimes:", makeArray(std::move(showtimes)));
    Value button = vl::makeView("OvessaMoviesChevronButton", {});
    button.send("setPrimaryString:", "Grand Cinema");
    button.send("setSecondaryString:", "2.1 mi");
    button.send("setAccessoryString:", "IMAX, 3D");
    button.send("setShowtimeListView:", list);
    return button;
  }
};

TEST_F(CinemalineTest, TheGlueRunsOnceAndInstallsEveryCategoryOnAFullHost) {
  EXPECT_TRUE(manager().failures().empty()) << manager().failures().front().check;
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Cinemaline AX Bundle");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Cinemaline");
  EXPECT_EQ(manager().passes()[0].installed.size(), 9u);
  AXSafeClassFromString("AXCinemalineGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
}

TEST_F(CinemalineTest, FilmRowsReadTitleTimesReviewScoreAndRating) {
  struct Case {
    const char* percentage;
    bool fresh;
    const char* rating;
    const char* times;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"87%", true, "PG-13", "7:00, 9:30", "Heatwave, Showtimes 7:00, 9:30, Critics score 87%, fresh, Rated PG-13"},
      {" 87", false, "R", nullptr, "Heatwave, Critics score 87%, rotten, Rated R"},
      {"N/A", true, "", "", "Heatwave, N/A"},
      {nullptr, true, nullptr, "8:15", "Heatwave, Showtimes 8:15"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    Value cell = hostObject("OvessaMoviesMovieListCellView",
                            {{"_movieTitleLabel", label("Heatwave")},
                             {"_showtimeLabel", label(k.times)},
                             {"_ratingView", hostObject("OvessaUIBorderedLabelView", {{"_ratingLabel", label(k.rating)}})},
                             {"_tomatoView", ratingView(k.percentage, k.fresh)}});
    EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(plainText(cell.send("accessibilityLabel")), k.expected);
  }
  EXPECT_TRUE(hostObject("OvessaUIBorderedLabelView").send("accessibilityLabel").isNil());
  EXPECT_TRUE(hostObject("OvessaUIBorderedLabelView").send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(hostObject("OvessaMoviesMovieListCellView").send("accessibilityLabel")), "");
}

TEST_F(CinemalineTest, TheDetailViewLabelsItsButtonsAndSpeaksTheRuntimeInWords) {
  struct Case {
    const char* runtime;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"2h 5m", "2 hours, 5 minutes"},
      {"1hr\t45min", "1 hours, 45 minutes"},
      {"2h", "0 hours, 0 minutes"},
      {nullptr, "0 hours, 0 minutes"},
      {"h2h m5 x", "2 hours, 5 minutes"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    Value view = alloc("OvessaMoviesDetailView")
                     .send("initWithFrame:movieDetailSnippet:", makeRect(0, 0, 320, 400), k.runtime ? Value(k.runtime) : Value());
    EXPECT_EQ(plainText(view.send("watchTrailerButton").send("accessibilityLabel")), "Watch trailer");
    EXPECT_EQ(plainText(view.send("reviewsButton").send("accessibilityHint")), "Shows the reviews");
    const Value runtime = view.safeValueForKeyPath("_movieInfoView._runtimeValueLabel");
    EXPECT_EQ(plainText(runtime.send("accessibilityLabel")), k.expected);
  }
  // Each accessibility load reads the runtime again.
  Value view = alloc("OvessaMoviesDetailView").send("initWithFrame:movieDetailSnippet:", makeRect(0, 0, 1, 1), "1h 30m");
  const Value runtime = view.safeValueForKeyPath("_movieInfoView._runtimeValueLabel");
  runtime.send("setText:", "3h 1m");
  EXPECT_EQ(plainText(runtime.send("accessibilityLabel")), "1 hours, 30 minutes");
  view.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(plainText(runtime.send("accessibilityLabel")), "3 hours, 1 minutes");
}

TEST_F(CinemalineTest, ATheatreButtonReadsItsShowtimesInTimeOrder) {
  const Value late = AXDateTodayAtTime(21, 30);
  const Value evening = AXDateTodayAtTime(19, 0);
  const Value afternoon = AXDateTodayAtTime(16, 45);
  Value button = theatreButton({showtime(late), showtime("soon"), showtime(evening), showtime(afternoon)});
  EXPECT_TRUE(button.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(button.send("accessibilityValue")),
            AXDateStringForFormat(afternoon, "jjmma") + ", " + AXDateStringForFormat(evening, "jjmma") + ", " +
                AXDateStringForFormat(late, "jjmma"));
  EXPECT_NE(AXDateStringForFormat(afternoon, "jjmma").find("4:45"), std::string::npos);

  // The accessory keeps its punctuation.
  const Value labelValue = button.send("accessibilityLabel");
  EXPECT_EQ(plainText(labelValue), "Grand Cinema, 2.1 mi, IMAX, 3D");
  auto attributed = labelValue.as<AXAttributedString>();
  ASSERT_NE(attributed, nullptr);
  std::vector<std::string> keys;
  for (const auto& run : attributed->runs()) {
    EXPECT_EQ(attributed->string().substr(run.range.location, run.range.length), "IMAX, 3D");
    EXPECT_TRUE(run.value.boolValue());
    keys.push_back(run.key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{VLAccessibilityTokenSpeakLiteralPunctuation,
                                            VLAccessibilityTokenIgnoreLeadingCommas}));
  button.send("setAccessoryString:", int64_t{3});
  EXPECT_EQ(plainText(button.send("accessibilityLabel")), "Grand Cinema, 2.1 mi");

  // A button around another chevron button speaks for it.
  Value outer = vl::makeView("OvessaMoviesChevronButton", {});
  vl::addSubview(outer, label("x"));
  EXPECT_FALSE(outer.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(outer.send("accessibilityValue").isNil());
  vl::addSubview(outer, button);
  EXPECT_TRUE(outer.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(outer.send("accessibilityLabel")), "Grand Cinema, 2.1 mi");
  EXPECT_EQ(outer.send("accessibilityValue"), button.send("accessibilityValue"));
}

TEST_F(CinemalineTest, AChevronCellSpeaksForAButtonThatTakesNoTouches) {
  Value button = theatreButton({showtime(AXDateTodayAtTime(19, 0))});
  Value cell = vl::makeView("OvessaMoviesChevronCell", {});
  cell.send("setChevronButton:", button);
  cell.send("setAccessibilityLabel:", "cell");
  button.send("setUserInteractionEnabled:", false);
  EXPECT_FALSE(cell.send("chevronButtonIsDimmed").boolValue());
  EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(cell.send("accessibilityLabel")), "Grand Cinema, 2.1 mi, IMAX, 3D");
  EXPECT_EQ(cell.send("accessibilityValue"), button.send("accessibilityValue"));
  EXPECT_EQ(plainText(cell.send("accessibilityHint")), "Shows the showtimes at this theatre");
  button.send("setUserInteractionEnabled:", true);
  EXPECT_TRUE(cell.send("chevronButtonIsDimmed").boolValue());
  EXPECT_EQ(plainText(cell.send("accessibilityLabel")), "cell");
  EXPECT_TRUE(cell.send("accessibilityValue").isNil());
  EXPECT_TRUE(cell.send("accessibilityHint").isNil());
}

TEST_F(CinemalineTest, CellsCreditsAndShowtimesReadAsTheyShould) {
  Value buy = hostObject("OvessaMoviesAttributionCell", {{"_titleLabel", label("Buy Tickets")}});
  Value other = hostObject("OvessaMoviesAttributionCell", {{"_titleLabel", label("Reviews")}});
  other.send("setAccessibilityLabel:", "Reviews from critics");
  EXPECT_TRUE(buy.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(buy.send("accessibilityLabel")), "Buy tickets online");
  EXPECT_EQ(plainText(other.send("accessibilityLabel")), "Reviews from critics");

  Value credits =
      alloc("OvessaMoviesMovieCreditsView").send("initWithFrame:movieDetailSnippet:", makeRect(0, 0, 1, 1), Value());
  EXPECT_EQ(credits.safeValueForKey("_directorLabel").send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitHeader);
  EXPECT_EQ(credits.safeValueForKey("_starringLabel").send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitHeader);

  Value time = hostObject("OvessaMoviesIndividualShowtimeView",
                          {{"_timeLabel", label("7:00 PM")}, {"_showtimeTypeLabel", label("IMAX")}});
  time.send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton);
  EXPECT_EQ(plainText(time.send("accessibilityLabel")), "7:00 PM, IMAX");
  struct Step {
    const char* call;
    bool on;
    uint64_t traits;
  };
  const std::vector<Step> steps = {
      {"setHighlighted:", true, vl::VLAccessibilityTraitSelected},
      {"setSelected:", true, vl::VLAccessibilityTraitSelected},
      {"setHighlighted:", false, vl::VLAccessibilityTraitSelected},
      {"setSelected:", false, vl::VLAccessibilityTraitButton},
  };
  EXPECT_EQ(time.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.call) + (s.on ? " YES" : " NO"));
    time.send(s.call, s.on);
    EXPECT_EQ(time.send("accessibilityTraits").unsignedValue(), s.traits);
  }
}

}  // namespace
