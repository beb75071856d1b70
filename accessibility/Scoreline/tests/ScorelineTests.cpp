#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

#include <string>
#include <vector>

namespace {

using namespace ax;

// The sports snippets: sport model objects, scoreboards with line-score
// columns, attribution, goal summaries, standings tables, team and athlete
// views, declared from the plug-in's host interface.
class ScorelineTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    defineHost();
    loadBundle("Scoreline");
  }

  static void defineHost() {
    ClassBuilder("OvessaUIContentLabel", "VLLabel");
    ClassBuilder("FJSportsLeague").property("sport", "object");
    ClassBuilder("FJSportsEntity").property("name", "object").property("league", "FJSportsLeague");
    ClassBuilder("FJSportsTeam", "FJSportsEntity").property("wins", "object").property("losses", "object");
    ClassBuilder("FJSportsAthlete", "FJSportsEntity").property("position", "object").property("injured", "object");
    ClassBuilder("FJSportsMatchup")
        .property("homeEntity", "FJSportsEntity")
        .property("homeScore", "object")
        .property("awayEntity", "FJSportsEntity")
        .property("awayScore", "object")
        .property("KDSportsHomeIsFirst", "bool");
    ClassBuilder("FJSportsPunchOut").property("appDisplayName", "object");
    ClassBuilder("KDSportsMatchupScheduleTeamView", "VLView").variable("_nameLabel", "VLLabel").variable("_recordLabel", "VLLabel");
    ClassBuilder("KDSportsMatchupScheduleLineScoreView", "VLView")
        .variable("_firstScoreLabel", "VLLabel")
        .variable("_secondScoreLabel", "VLLabel")
        .variable("_periodNameLabel", "VLLabel");
    ClassBuilder("KDSportsMatchupScheduleView", "VLView").property("league", "FJSportsLeague");
    ClassBuilder("KDSportsMatchupLineScoreView", "VLView")
        .property("periodNameLabel", "VLLabel")
        .property("firstScoreLabel", "VLLabel")
        .property("secondScoreLabel", "VLLabel");
    ClassBuilder("KDSportsScoreboardView", "VLView")
        .variable("_headerLabel", "OvessaUIContentLabel")
        .variable("_subtitleLabel", "OvessaUIContentLabel")
        .variable("_venueNameLabel", "VLLabel")
        .property("matchup", "object");
    ClassBuilder("KDSportsPeriodicScoreboardView", "KDSportsScoreboardView")
        .variable("_firstTeamNameLabel", "VLLabel")
        .variable("_secondTeamNameLabel", "VLLabel")
        .variable("_lineScoreViews", "QNMutableArray")
        .variable("_totalLineScoreView", "KDSportsMatchupLineScoreView")
        .method("didChangeMatchupFromMatchup:", "void(object)", [](Call&) -> Value { return {}; });
    ClassBuilder("KDSportsBaseballScoreboardView", "KDSportsPeriodicScoreboardView")
        .variable("_hitsLineScoreView", "KDSportsMatchupLineScoreView")
        .variable("_errorsLineScoreView", "KDSportsMatchupLineScoreView");
    ClassBuilder("KDSportsSoccerScoreboardView", "KDSportsScoreboardView");
    ClassBuilder("KDSportsMatchupView", "VLView").variable("_scoreboardView", "KDSportsScoreboardView");
    ClassBuilder("KDSportsAttributionView", "VLView")
        .variable("_attributionButton", "VLButton")
        .variable("_leagueAppButton", "VLButton")
        .method("setAttributionPunchOut:", "void(object)", [](Call&) -> Value { return {}; })
        .method("setLeagueAppPunchOut:", "void(object)", [](Call&) -> Value { return {}; });
    ClassBuilder("KDSportsPlaySummaryView", "VLView").property("goalTime", "object").property("goalScorer", "object");
    ClassBuilder("KDSportsEntityGroupStandingTitleView", "VLView").variable("_nameLabel", "VLLabel");
    ClassBuilder("KDSportsAthleteView", "VLView").variable("_statGroupViews", "QNMutableArray");
    ClassBuilder("KDSportsAthleteStatGroupView", "VLView");
    ClassBuilder("KDSportsEntityView", "VLView").property("entity", "object");
    ClassBuilder("KDSportsTeamAthleteView", "KDSportsEntityView")
        .variable("_numberLabel", "VLLabel")
        .variable("_nameLabel", "VLLabel")
        .variable("_heightLabel", "VLLabel")
        .variable("_weightLabel", "VLLabel");
    ClassBuilder("KDSportsStandingColumnView", "KDSportsEntityView").variable("_snippetColumnHeaders", "QNArray");
    ClassBuilder("KDSportsTeamStandingView", "KDSportsStandingColumnView");
    ClassBuilder("KDSportsAthleteStandingView", "KDSportsStandingColumnView");
    ClassBuilder("KDSportsTeamHeaderView", "VLView").variable("_headerLabel", "VLLabel").variable("_subtitleLabel", "VLLabel");
    ClassBuilder("KDSportsListView", "VLView").property("domainObjectViews", "object");
    ClassBuilder("KDSportsTeamsListView", "VLView").property("domainObjectViews", "object");
    ClassBuilder("KDSportsEntityStandingsListView", "VLView")
        .property("snippetColumns", "object")
        .property("domainObjectViews", "object")
        .property("configureCount", "int64")
        .method("configureDomainObjectView:withDomainObject:beforeDomainObject:afterDomainObject:league:index:",
                "void(object, object, object, object, object, uint64)", [](Call& c) -> Value {
                  c.self().send("setConfigureCount:", c.self().send("configureCount").integerValue() + 1);
                  return {};
                });
  }

  static Value label(const char* text, const char* cls = "VLLabel") {
    Value l = vl::makeView(cls, makeRect(0, 0, 100, 40));
    if (text) l.send("setText:", text);
    return l;
  }

  static Value team(const char* name, const char* sport) {
    Value league = make("FJSportsLeague");
    league.send("setSport:", sport);
    Value t = make("FJSportsTeam");
    t.send("setName:", name);
    t.send("setLeague:", league);
    return t;
  }

  static Value matchup(const char* sport, bool homeFirst = false) {
    Value m = make("FJSportsMatchup");
    m.send("setHomeEntity:", team("Hawks", sport));
    m.send("setHomeScore:", "9");
    m.send("setAwayEntity:", team("Owls", sport));
    m.send("setAwayScore:", "5");
    m.send("setKDSportsHomeIsFirst:", homeFirst);
    return m;
  }

  static Value column(const char* period, const char* first, const char* second) {
    Value v = vl::makeView("KDSportsMatchupLineScoreView", {});
    v.send("setPeriodNameLabel:", label(period));
    v.send("setFirstScoreLabel:", label(first));
    v.send("setSecondScoreLabel:", label(second));
    return v;
  }

  static Value scoreboard(const char* cls, const Value& m) {
    Value board = hostObject(cls, {{"_headerLabel", label("Final", "OvessaUIContentLabel")},
                                   {"_subtitleLabel", label("Final", "OvessaUIContentLabel")},
                                   {"_venueNameLabel", label("Riverside Park", "OvessaUIContentLabel")}});
    if (board.isKindOfClass("KDSportsPeriodicScoreboardView")) {
      board.object()->setVariable("_lineScoreViews", makeMutableArray({column("1", "1", "0"), column("2", "4", "5")}));
      board.object()->setVariable("_totalLineScoreView", column("T", "5", "9"));
    }
    board.send("setMatchup:", m);
    return board;
  }

  static std::vector<std::string> labels(const Value& elements) {
    std::vector<std::string> out;
    for (const Value& e : arrayItems(elements)) out.push_back(plainText(e.send("accessibilityLabel")));
    return out;
  }
};

TEST_F(ScorelineTest, TheGlueRunsOnceAndInstallsEveryCategoryOnAFullHost) {
  EXPECT_TRUE(manager().failures().empty()) << manager().failures().front().check;
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Scoreline AX Bundle");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Scoreline");
  EXPECT_EQ(manager().passes()[0].installed.size(), 18u);
  AXSafeClassFromString("AXScorelineGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
  EXPECT_FALSE(AXSafeClassFromString("AXScorelineGlue").respondsToSelector("accessibilityBundles"));
}

TEST_F(ScorelineTest, LineScoreColumnsNameTheirPeriodBySport) {
  struct Case {
    const char* sport;
    const char* periodType;  // stored by the scoreboard, or none
    const char* text;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"Baseball", nullptr, "3", "3rd inning, Owls, 1, Hawks, 2"},
      {"Baseball", "total", "R", "Runs, Owls, 1, Hawks, 2"},
      {"Baseball", "hits", "H", "Hits, Owls, 1, Hawks, 2"},
      {"Baseball", "errors", "E", "Errors, Owls, 1, Hawks, 2"},
      {"Baseball", "other", "X", "Owls, 1, Hawks, 2"},
      {"Baseball", nullptr, "X", "0th inning, Owls, 1, Hawks, 2"},
      {"Basketball", "total", "12", "Total, Owls, 1, Hawks, 2"},
      {"Basketball", nullptr, "2", "2nd quarter, Owls, 1, Hawks, 2"},
      {"Football", nullptr, "1", "1st half, Owls, 1, Hawks, 2"},
      {"Football", "hits", "H", "Owls, 1, Hawks, 2"},
      {"Hockey", nullptr, "3", "3rd period, Owls, 1, Hawks, 2"},
      {"Soccer", nullptr, "1", "Owls, 1, Hawks, 2"},
      {"baseball", nullptr, "3", "Owls, 1, Hawks, 2"},
      {"Cricket", nullptr, "3", "Owls, 1, Hawks, 2"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.sport) + " " + k.text);
    Value v = column(k.text, "1", "2");
    _accessibilitySetRetainedValue(v, matchup(k.sport), "AXSportsMatchup");
    if (k.periodType) _accessibilitySetRetainedValue(v, Value(k.periodType), "AXSportsScorePeriodType");
    EXPECT_TRUE(v.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(plainText(v.send("accessibilityLabel")), k.expected);
  }
  // The home team first: the first score follows the home team's name.
  Value v = column("2", "1", "2");
  _accessibilitySetRetainedValue(v, matchup("Basketball", true), "AXSportsMatchup");
  EXPECT_EQ(plainText(v.send("accessibilityLabel")), "2nd quarter, Hawks, 1, Owls, 2");
  // Without a matchup: no sport, no teams.
  EXPECT_EQ(plainText(column("2", "1", "2").send("accessibilityLabel")), "1, 2");
}

TEST_F(ScorelineTest, APeriodicScoreboardCachesItsElementsUntilTheMatchupChanges) {
  Value board = scoreboard("KDSportsPeriodicScoreboardView", matchup("Basketball"));
  EXPECT_FALSE(board.send("isAccessibilityElement").boolValue());
  const Value elements = board.send("accessibilityElements");
  EXPECT_EQ(labels(elements), (std::vector<std::string>{"Hawks, 9, Owls, 5, Final", "1st quarter, Owls, 1, Hawks, 0",
                                                        "2nd quarter, Owls, 4, Hawks, 5", "Total, Owls, 5, Hawks, 9",
                                                        "Riverside Park"}));
  EXPECT_EQ(board.send("accessibilityElements"), elements);
  EXPECT_EQ(board.send("accessibilityElements").object(), elements.object());

  // The venue label is 10 points lower and 20 shorter; other content labels keep their frames.
  const auto items = arrayItems(elements);
  EXPECT_EQ(items[4].send("accessibilityFrame").rectValue(), makeRect(0, 10, 100, 20));
  EXPECT_EQ(items[0].send("accessibilityFrame").rectValue(), makeRect(0, 0, 100, 40));

  // A new matchup: the host drops the list and the next request rebuilds it.
  board.send("setMatchup:", matchup("Hockey"));
  EXPECT_EQ(board.send("accessibilityElements").object(), elements.object());
  board.send("didChangeMatchupFromMatchup:", Value());
  EXPECT_EQ(labels(board.send("accessibilityElements"))[1], "1st period, Owls, 1, Hawks, 0");

  // Before any matchup the list is empty, and stays so until a change.
  Value early = scoreboard("KDSportsPeriodicScoreboardView", Value());
  EXPECT_TRUE(arrayItems(early.send("accessibilityElements")).empty());
  early.send("setMatchup:", matchup("Hockey"));
  EXPECT_TRUE(arrayItems(early.send("accessibilityElements")).empty());
  early.send("didChangeMatchupFromMatchup:", Value());
  EXPECT_EQ(arrayItems(early.send("accessibilityElements")).size(), 5u);

  // Line scores that are no array add no columns.
  Value odd = scoreboard("KDSportsPeriodicScoreboardView", matchup("Hockey"));
  odd.object()->setVariable("_lineScoreViews", Value("none"));
  EXPECT_EQ(arrayItems(odd.send("accessibilityElements")).size(), 3u);
}

TEST_F(ScorelineTest, ABaseballScoreboardAddsHitsAndErrorsAfterTheVenue) {
  Value board = scoreboard("KDSportsBaseballScoreboardView", matchup("Baseball", true));
  board.object()->setVariable("_hitsLineScoreView", column("H", "8", "11"));
  board.object()->setVariable("_errorsLineScoreView", column("E", "0", "2"));
  EXPECT_EQ(testkit::dumpElementTree(board),
            "KDSportsBaseballScoreboardView container\n"
            "  OvessaUIContentLabel \"Hawks, 9, Owls, 5, Final\" traits=staticText frame={0, 0, 100, 40}\n"
            "  KDSportsMatchupLineScoreView \"1st inning, Hawks, 1, Owls, 0\" traits=none frame={0, 0, 0, 0}\n"
            "  KDSportsMatchupLineScoreView \"2nd inning, Hawks, 4, Owls, 5\" traits=none frame={0, 0, 0, 0}\n"
            "  KDSportsMatchupLineScoreView \"Runs, Hawks, 5, Owls, 9\" traits=none frame={0, 0, 0, 0}\n"
            "  OvessaUIContentLabel \"Riverside Park\" traits=staticText frame={0, 10, 100, 20}\n"
            "  KDSportsMatchupLineScoreView \"Hits, Hawks, 8, Owls, 11\" traits=none frame={0, 0, 0, 0}\n"
            "  KDSportsMatchupLineScoreView \"Errors, Hawks, 0, Owls, 2\" traits=none frame={0, 0, 0, 0}\n");
  // Not cached: the periodic list is, and the copy grows no further.
  EXPECT_EQ(arrayItems(board.send("accessibilityElements")).size(), 7u);
  EXPECT_EQ(arrayItems(_accessibilityValueForKey(board, "AXScoreboardElements")).size(), 5u);
}

TEST_F(ScorelineTest, ASoccerScoreboardLabelsItsHeaderOnEachMatchup) {
  Value board = scoreboard("KDSportsSoccerScoreboardView", matchup("Soccer"));
  const Value subtitle = board.safeValueForKey("_subtitleLabel");
  EXPECT_FALSE(subtitle.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(board.safeValueForKey("_headerLabel").send("accessibilityLabel")), "Hawks, 9, Owls, 5, Final");
  Value later = matchup("Soccer");
  later.send("setHomeScore:", "10");
  board.send("setMatchup:", later);
  EXPECT_EQ(plainText(board.safeValueForKey("_headerLabel").send("accessibilityLabel")), "Hawks, 10, Owls, 5, Final");
  EXPECT_EQ(board.send("matchup"), later);

  // A matchup view reads as its scoreboard.
  board.send("setAccessibilityLabel:", "Hawks lead");
  Value view = hostObject("KDSportsMatchupView", {{"_scoreboardView", board}});
  EXPECT_FALSE(view.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(view.send("accessibilityLabel")), "Hawks lead");
}

TEST_F(ScorelineTest, AttributionButtonsAreLabelledWhenTheirPunchOutsAreSet) {
  Value view = hostObject("KDSportsAttributionView", {{"_attributionButton", vl::makeView("VLButton", {})},
                                                      {"_leagueAppButton", vl::makeView("VLButton", {})}});
  vl::addSubview(view, view.safeValueForKey("_attributionButton"));
  vl::addSubview(view, view.safeValueForKey("_leagueAppButton"));
  view.send("setAttributionPunchOut:", Value());
  Value punchOut = make("FJSportsPunchOut");
  punchOut.send("setAppDisplayName:", "League Pass");
  view.send("setLeagueAppPunchOut:", punchOut);
  EXPECT_EQ(testkit::dumpElementTree(view),
            "VLButton \"Scores source\" hint=\"Opens the source of these scores\" traits=button frame={0, 0, 0, 0}\n"
            "VLButton \"League Pass\" hint=\"Opens the league's app\" traits=button frame={0, 0, 0, 0}\n");
  // A view without buttons takes the calls without harm.
  hostObject("KDSportsAttributionView").send("setLeagueAppPunchOut:", punchOut);
}

TEST_F(ScorelineTest, AGoalSummaryMarksItsMinuteAsClockTime) {
  struct Case {
    Value time;
    Value scorer;
    const char* expected;
    const char* clock;  // the text marked as clock time, or none
  };
  const std::vector<Case> cases = {
      {"45:12", "Ada Diaz", "Goal at 45 minutes by Ada Diaz", "45"},
      {"90+2", "Ada Diaz", "Goal at 90+2 minutes by Ada Diaz", "90+2"},
      {"12:30:01", "Bo", "Goal at 12 minutes by Bo", "12"},
      {":30", "Bo", "Goal at  minutes by Bo", nullptr},
      {"45", Value(), "inherited", nullptr},
      {int64_t{45}, "Bo", "inherited", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    Value view = vl::makeView("KDSportsPlaySummaryView", {});
    view.send("setGoalTime:", k.time);
    view.send("setGoalScorer:", k.scorer);
    view.send("setAccessibilityLabel:", "inherited");
    EXPECT_TRUE(view.send("isAccessibilityElement").boolValue());
    const Value answer = view.send("accessibilityLabel");
    EXPECT_EQ(plainText(answer), k.expected);
    auto attributed = answer.as<AXAttributedString>();
    ASSERT_EQ(attributed != nullptr, k.clock != nullptr);
    if (!attributed) continue;
    ASSERT_EQ(attributed->runs().size(), 1u);
    const auto& run = attributed->runs()[0];
    EXPECT_EQ(run.key, VLAccessibilityTokenClockTime);
    EXPECT_TRUE(run.value.boolValue());
    EXPECT_EQ(attributed->string().substr(run.range.location, run.range.length), k.clock);
  }
}

TEST_F(ScorelineTest, ScheduleTeamsHeadersAndTitlesReadTheirLabels) {
  Value teamView = hostObject("KDSportsMatchupScheduleTeamView", {{"_nameLabel", label("Hawks")}, {"_recordLabel", label("12-3")}});
  EXPECT_TRUE(teamView.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(teamView.send("accessibilityLabel")), "Hawks, 12-3");
  Value header = hostObject("KDSportsTeamHeaderView", {{"_headerLabel", label("Hawks")}, {"_subtitleLabel", label(nullptr)}});
  EXPECT_TRUE(header.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(header.send("accessibilityLabel")), "Hawks");
  Value title = hostObject("KDSportsEntityGroupStandingTitleView", {{"_nameLabel", label("East")}});
  EXPECT_TRUE(title.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(title.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitHeader);
  EXPECT_EQ(plainText(title.send("accessibilityLabel")), "East");
  EXPECT_TRUE(make("KDSportsAthleteStatGroupView").send("shouldGroupAccessibilityChildren").boolValue());
}

class ScorelineStandingsTest : public ScorelineTest {
 protected:
  static Value row(const char* cls, const char* name, std::vector<Value> headers) {
    Value entity = make("FJSportsTeam");
    entity.send("setName:", name);
    Value r = hostObject(cls, {{"_snippetColumnHeaders", makeArray(std::move(headers))}});
    r.send("setEntity:", entity);
    return r;
  }

  static Value table(const Value& columns, std::vector<Value> rows) {
    Value list = vl::makeView("KDSportsEntityStandingsListView", {});
    list.send("setSnippetColumns:", columns);
    list.send("setDomainObjectViews:", makeArray(std::move(rows)));
    return list;
  }
};

TEST_F(ScorelineStandingsTest, RowsPairEachColumnWithItsHeader) {
  struct Case {
    const char* cls;
    std::vector<Value> columns;
    std::vector<Value> headers;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"KDSportsTeamStandingView", {"W", "L", "PCT"}, {"12", "3", ".800"}, "Hawks, W, 12, L, 3, PCT, .800"},
      {"KDSportsAthleteStandingView", {"W", "L", "PCT"}, {"12", "3", ".800"}, "Hawks, W, 12, L, 3, PCT, .800"},
      {"KDSportsTeamStandingView", {"W", "L"}, {"12", "3", ".800"}, "Hawks, 12, 3, .800"},
      {"KDSportsAthleteStandingView", {"W", "L"}, {"12", "3", ".800"}, "Hawks"},
      {"KDSportsTeamStandingView", {"W", "", "PCT"}, {"12", "", ".800"}, "Hawks, W, 12, PCT, .800"},
      {"KDSportsTeamStandingView", {}, {}, "Hawks"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    Value r = row(k.cls, "Hawks", k.headers);
    Value list = table(makeArray(k.columns), {r});
    list.send("accessibilityElements");
    EXPECT_TRUE(r.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(plainText(r.send("accessibilityLabel")), k.expected);
  }
  // A row that no table has told its columns.
  EXPECT_EQ(plainText(row("KDSportsTeamStandingView", "Owls", {}).send("accessibilityLabel")), "Owls");
}

TEST_F(ScorelineStandingsTest, TheTableIsRebuiltAfterARowIsConfigured) {
  const Value columns = makeArray({Value("W")});
  Value first = row("KDSportsTeamStandingView", "Hawks", {"12"});
  Value second = row("KDSportsTeamStandingView", "Owls", {"9"});
  Value list = table(columns, {first, second});
  // Rows are queued while walking from the last: the queue adds at its end.
  const Value elements = list.send("accessibilityElements");
  EXPECT_EQ(labels(elements), (std::vector<std::string>{"Owls, W, 9", "Hawks, W, 12"}));
  EXPECT_EQ(list.send("accessibilityElements").object(), elements.object());

  Value third = row("KDSportsTeamStandingView", "Crows", {"4"});
  list.send("setDomainObjectViews:", makeArray({first, second, third}));
  EXPECT_EQ(arrayItems(list.send("accessibilityElements")).size(), 2u);
  list.send("configureDomainObjectView:withDomainObject:beforeDomainObject:afterDomainObject:league:index:", third,
            Value(), Value(), Value(), Value(), uint64_t{2});
  EXPECT_EQ(list.send("configureCount").integerValue(), 1);
  EXPECT_EQ(labels(list.send("accessibilityElements")),
            (std::vector<std::string>{"Crows, W, 4", "Owls, W, 9", "Hawks, W, 12"}));
}

TEST_F(ScorelineStandingsTest, AthleteCardsReadNumberNamePositionHeightWeightAndInjury) {
  struct Case {
    const char* number;
    const char* height;
    const char* weight;
    bool injured;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"23", "6-8", "250", false, "Number 23, Lee Park, Forward, 6 feet 8 inches, 250 pounds"},
      {nullptr, "6", "250", true, "Lee Park, Forward, 250 pounds, Injured"},
      {"", "6-8-1", "250", false, "Lee Park, Forward, 250 pounds"},
      {"7", nullptr, nullptr, false, "Number 7, Lee Park, Forward"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    Value athlete = make("FJSportsAthlete");
    athlete.send("setPosition:", "Forward");
    athlete.send("setInjured:", k.injured);
    Value card = hostObject("KDSportsTeamAthleteView", {{"_numberLabel", k.number ? label(k.number) : Value()},
                                                        {"_nameLabel", label("Lee Park")},
                                                        {"_heightLabel", label(k.height)},
                                                        {"_weightLabel", label(k.weight)}});
    card.send("setEntity:", athlete);
    EXPECT_TRUE(card.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(plainText(card.send("accessibilityLabel")), k.expected);
  }
}

TEST_F(ScorelineStandingsTest, ListsJoinTheLabelsOfTheirViews) {
  Value teams = vl::makeView("KDSportsTeamsListView", {});
  teams.send("setDomainObjectViews:", makeArray({label("Hawks"), label(nullptr), label("Owls")}));
  EXPECT_FALSE(teams.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(teams.send("accessibilityLabel")), "Hawks, Owls");
  teams.send("setDomainObjectViews:", "Hawks");
  EXPECT_TRUE(teams.send("accessibilityLabel").isString());
  EXPECT_EQ(plainText(teams.send("accessibilityLabel")), "");

  Value list = vl::makeView("KDSportsListView", {});
  list.send("setDomainObjectViews:", makeArray({label("Scores"), label("Standings")}));
  EXPECT_FALSE(list.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(list.send("accessibilityLabel")), "Scores, Standings");
}

}  // namespace
