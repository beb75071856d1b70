#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Storage.h"
#include "platform/log/Log.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Airtrip.axbundle";

// The order sets the layout: card() puts label i at y 20 * i. The frame expectations below depend
// on it, so inserting a name in the middle moves the later ones.
const char* const kCardLabels[] = {
    "labelAirlineName",   "labelFlightCode",      "labelStatusTitle",      "labelStatus",
    "labelDepartureCity", "labelDepartureCode",   "labelDepartureInfo1",   "labelDepartureInfo2",
    "labelArrivalCity",   "labelArrivalCode",     "labelArrivalInfo1",     "labelArrivalInfo2",
    "labelDepartureTitle", "labelDepartureDate",  "labelDepartureDelay",   "labelArrivalTitle",
    "labelArrivalDate",   "labelArrivalDelay",    "labelDurationTitle",    "labelDurationValue",
    "labelDurationComplete", "labelBaggageClaimTitle", "labelBaggageClaimValue"};

// The flight-information framework's model and views, as far as the plug-in
// reads them.
class AirtripTest : public testkit::PluginTest {
 protected:
  // The host classes are declared before the bundle is loaded, so the categories find the classes
  // and methods they validate and extend.
  void SetUp() override {
    ClassBuilder("HJAirline").property("name", "object");
    ClassBuilder("HJAirport").property("name", "object").property("IATACode", "object").property("timeZone", "object");
    ClassBuilder("HJFlightTime").property("date", "object");
    ClassBuilder("HJFlightStep").property("airport", "object").property("terminal", "object").property("gate", "object").property("time", "object");
    ClassBuilder("HJFlightLeg").property("departure", "object").property("arrival", "object").property("status", "int64").property(
        "duration", "double");
    ClassBuilder("HJFlight").property("airline", "object").property("flightCode", "object");
    ClassBuilder card("HJFlightInfoView", "VLView");
    card.property("leg", "object").property("flight", "object").property("flightButton", "object").variable("_loads", "int64");
    for (const char* name : kCardLabels) card.property(name, "object");
    // Plays the host's setter, so a test can see that the category passes the call on.
    card.method("setFlight:", "void(object)", [](Call& c) -> Value {
      c.selfObject()->setVariable("_flight", c.arg(0));
      return {};
    });
    declarePlaneTracker();
    ClassBuilder("HJLoadingView", "VLView");
    ClassBuilder("HJFlightView", "VLView")
        .property("mapView", "object")
        .property("errorView", "object")
        .property("loadingView", "object")
        .property("labelAirlineName", "object")
        .variable("_planeTracker", "HJPlaneTrackerAnnotationView");
    // The default zone differs from both airports' zones, so a date written without the airport's
    // zone would show up as a wrong text.
    LocaleSettings::shared().timeZone = "UTC";
    loadBundle("Airtrip");
  }
  // The map's plane and a scripted geocoder: each request is kept with its
  // completion until the test answers it.
  struct Request {
    double latitude;
    double longitude;
    Value completion;
  };
  // Static because the geocoder's method below is a lambda without access to the test instance.
  static inline std::vector<Request> sRequests;

  void declarePlaneTracker() {
    // The list outlives a single test, so each one starts by emptying it.
    sRequests.clear();
    ClassBuilder("ZNAnnotationView", "VLView");
    ClassBuilder("HJPlaneTrackerAnnotationView", "ZNAnnotationView")
        .protocol("ZNAnnotation")
        .property("currentProgress", "double")
        .property("coordinate", types::kPoint)
        .variable("_showsPlane", types::kBool)
        .method("currentLocation", "struct WQLocationCoordinate2D()", [](Call& c) -> Value { return c.self().send("coordinate"); });
    ClassBuilder("WQLocation").property("latitude", "double").property("longitude", "double").method(
        "initWithLatitude:longitude:", "object(double, double)", [](Call& c) -> Value {
          // The values go through the ordinary setters, so the geocoder can read them back from
          // the location.
          c.self().send("setLatitude:", c.arg(0));
          c.self().send("setLongitude:", c.arg(1));
          return c.self();
        });
    ClassBuilder("WQGeocoder").method("reverseGeocodeLocation:completionHandler:", "void(object, block)", [](Call& c) -> Value {
      // Records the request and returns without calling the completion. The request therefore
      // counts as in flight until answer() is called.
      sRequests.push_back({c.arg(0).send("latitude").doubleValue(), c.arg(0).send("longitude").doubleValue(), c.arg(1)});
      return {};
    });
    ClassBuilder("WQPlacemark")
        .property("locality", "object")
        .property("administrativeArea", "object")
        .property("country", "object")
        .property("inlandWater", "object")
        .property("ocean", "object");
  }

  // A null argument leaves that field nil, which is how the cases below express a missing name.
  static Value placemark(const char* locality, const char* area, const char* country, const char* water,
                         const char* ocean) {
    Value p = make("WQPlacemark");
    p.send("setLocality:", locality);
    p.send("setAdministrativeArea:", area);
    p.send("setCountry:", country);
    p.send("setInlandWater:", water);
    p.send("setOcean:", ocean);
    return p;
  }
  // Calls the completion directly, so its effects are visible on return. Blocks that it releases
  // still need runMainQueue. An index without a request throws.
  static void answer(size_t i, const Value& placemarks, const Value& error = {}) {
    invokeBlock(sRequests.at(i).completion, {placemarks, error});
  }
  // A plane that is shown but has no coordinate set, so no request is made until the test moves
  // it.
  Value plane(double progress) {
    Value view = vl::makeView("HJPlaneTrackerAnnotationView", makeRect(0, 0, 30, 30));
    view.send("setCurrentProgress:", progress);
    view.object()->setVariable("_showsPlane", true);
    return view;
  }

  std::string t(std::string_view key) { return text(kBundle, key); }
  // Formats the table's text in the same way as the plug-in, so the arguments must be given in the
  // plug-in's order.
  std::string fmt(std::string_view key, const std::vector<Value>& args) {
    return localizedStringWithFormat(t(key), args);
  }

  // Builds one end of a leg. Null and "" can both be passed for terminal and gate, to cover the
  // unset and the blank case.
  static Value step(const char* airportName, const char* iata, const char* zone, const char* terminal, const char* gate,
                    double date) {
    Value airport = make("HJAirport");
    airport.send("setName:", airportName);
    airport.send("setIATACode:", iata);
    airport.send("setTimeZone:", zone);
    Value time = make("HJFlightTime");
    time.send("setDate:", makeDate(date));
    Value s = make("HJFlightStep");
    s.send("setAirport:", airport);
    s.send("setTerminal:", terminal);
    s.send("setGate:", gate);
    s.send("setTime:", time);
    return s;
  }

  // A card of 23 labels stacked 20 points apart, with a flight and a leg.
  Value card(int64_t status = 1) {
    Value view = vl::makeView("HJFlightInfoView", makeRect(0, 0, 320, 600));
    for (size_t i = 0; i < std::size(kCardLabels); ++i) {
      Value l = vl::makeView("VLLabel", makeRect(10, 20.0 * i, 100, 18));
      // Each label's text is its own key, so an expected string shows directly which label it came
      // from.
      l.send("setText:", kCardLabels[i]);
      vl::addSubview(view, l);
      // Forms the setter from the key by raising the first letter: "labelStatus" becomes
      // "setLabelStatus:".
      view.send(std::string("set") + char(std::toupper(kCardLabels[i][0])) + (kCardLabels[i] + 1) + ":", l);
    }
    // A nil text makes the plug-in compute the duration from the leg instead of reading the label.
    label(view, "labelDurationComplete").send("setText:", Value());
    Value airline = make("HJAirline");
    airline.send("setName:", "Skyward");
    Value flight = make("HJFlight");
    flight.send("setAirline:", airline);
    flight.send("setFlightCode:", "SW 12");
    // Writes the variable directly, so the category's setFlight: does not run while the card is
    // being set up.
    view.object()->setVariable("_flight", flight);
    Value leg = make("HJFlightLeg");
    leg.send("setStatus:", status);
    leg.send("setDuration:", 3900.0);
    // The two ends differ on purpose. Departure has a name, a terminal and a gate; arrival has no
    // name and blank terminal and gate, so it exercises the fallback to the code and the shortest
    // wording.
    leg.send("setDeparture:", step("Harbor Field", "HBF", "America/New_York", "B", "12", 0));
    leg.send("setArrival:", step(nullptr, "LKS", "Europe/Berlin", "", "", 3600));
    view.send("setLeg:", leg);
    Value button = vl::makeView("VLButton", makeRect(200, 0, 40, 40));
    vl::addSubview(view, button);
    view.send("setFlightButton:", button);
    return view;
  }

  static Value label(const Value& view, const char* key) { return view.send(key); }
  // Reduces the elements to their texts, in list order, so a whole card can be compared at once.
  static std::vector<std::string> labelsOf(const Value& list) {
    std::vector<std::string> out;
    for (const Value& e : arrayItems(list)) out.push_back(plainText(e.send("accessibilityLabel")));
    return out;
  }
};

TEST_F(AirtripTest, CardReadsAsComposedElementsInOrder) {
  Value view = card();
  const Value list = view.send("accessibilityElements");
  const auto items = arrayItems(list);
  // Nine entries: code, status, departure, button, arrival, two schedules, duration and baggage
  // claim.
  ASSERT_EQ(items.size(), 9u);
  const std::string depDate = AXDateStringForFormatWithTimeZone(makeDate(0), "EEEEMMMMdyyyyjjmma", "America/New_York");
  const std::string arrDate = AXDateStringForFormatWithTimeZone(makeDate(3600), "EEEEMMMMdyyyyjjmma", "Europe/Berlin");
  // Guards the test itself: if the date read the same in both zones, the comparison below could
  // not show which zone was used.
  EXPECT_NE(depDate, AXDateStringForFormatWithTimeZone(makeDate(0), "EEEEMMMMdyyyyjjmma", "UTC")) << "airport's zone";
  const std::vector<std::string> expected = {
      fmt("flight.code.label", {"Skyward", "SW 12"}),
      "labelStatusTitle, labelStatus",
      fmt("flight.departure.location.label", {"12", "B", "Harbor Field"}),
      t("flight.overview.label"),
      fmt("flight.arrival.location.label.noterminal", {"LKS"}),
      fmt("flight.departure.schedule.label", {"labelDepartureTitle", depDate}) + ", labelDepartureDelay",
      fmt("flight.arrival.schedule.label", {"labelArrivalTitle", arrDate}) + ", labelArrivalDelay",
      fmt("flight.duration.label", {AXDurationStringForDuration(3900)}),
      "labelBaggageClaimTitle, labelBaggageClaimValue"};
  EXPECT_EQ(labelsOf(list), expected);
  // The fourth entry is the host's button itself, not an element made for it.
  EXPECT_TRUE(items[3].isEqual(view.send("flightButton")));
  EXPECT_EQ(plainText(items[3].send("accessibilityHint")), t("flight.overview.hint"));
  EXPECT_EQ(plainText(items[2].send("accessibilityHint")), t("flight.departure.location.hint"));
  EXPECT_EQ(plainText(items[4].send("accessibilityHint")), t("flight.arrival.location.hint"));
  EXPECT_EQ(items[2].send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
  EXPECT_EQ(items[0].send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitStaticText);
  // The composed elements name the card as their container.
  EXPECT_TRUE(items[0].send("accessibilityContainer").isEqual(view));
  // Frames: unions of the labels each element stands for.
  EXPECT_EQ(items[0].send("accessibilityFrame").rectValue(), makeRect(10, 0, 100, 38));
  // Labels 2 and 3 lie at y 40 and y 60 and are 18 high, so the union runs from 40 to 78.
  EXPECT_EQ(items[1].send("accessibilityFrame").rectValue(), makeRect(10, 40, 100, 38));
  // Four labels, from y 80 to the end of the last at 140 + 18 = 158, give a height of 78.
  EXPECT_EQ(items[2].send("accessibilityFrame").rectValue(), makeRect(10, 80, 100, 78));
  EXPECT_EQ(items[8].send("accessibilityFrame").rectValue(), makeRect(10, 420, 100, 38));
  // Asked again: the very same list.
  EXPECT_TRUE(view.send("accessibilityElements").isEqual(list));
  // The elements inside are the same objects too, not equal copies of the list.
  EXPECT_TRUE(arrayItems(view.send("accessibilityElements"))[0].isEqual(items[0]));
}

TEST_F(AirtripTest, FramesFollowLayoutAndSkipEmptyLabels) {
  Value view = card();
  const auto items = arrayItems(view.send("accessibilityElements"));
  Value airline = label(view, "labelAirlineName");
  // An empty frame at y 0. If it took part in the union, the result would start at 0 instead of at
  // the flight code's 20.
  airline.send("setFrame:", makeRect(10, 0, 0, 0));
  EXPECT_EQ(items[0].send("accessibilityFrame").rectValue(), makeRect(10, 20, 100, 18));
  label(view, "labelFlightCode").send("setFrame:", makeRect(0, 0, 0, 0));
  // With both labels empty there is nothing to cover, and the frame is empty as well.
  EXPECT_TRUE(items[0].send("accessibilityFrame").rectValue().isEmpty());
  // Moving the card moves the elements.
  view.send("setFrame:", makeRect(0, 100, 320, 600));
  // The status labels start at y 40 in the card; with the card 100 lower the same element reports
  // 140 without being rebuilt.
  EXPECT_EQ(items[1].send("accessibilityFrame").rectValue(), makeRect(10, 140, 100, 38));
}

TEST_F(AirtripTest, LocationKeysByTerminalAndGate) {
  struct Case {
    const char* terminal;
    const char* gate;
    const char* name;
    std::string key;
    std::vector<Value> args;
  };
  // The first three cases cover the shorter wordings, including unset values in place of blank
  // ones. The last has both terminal and gate but no name, so the code takes the place's position
  // after them.
  const std::vector<Case> cases = {
      {"B", "", "Harbor Field", "flight.departure.location.label.nogate", {"B", "Harbor Field"}},
      {"", "7", "Harbor Field", "flight.departure.location.label.noterminal.gate", {"7", "Harbor Field"}},
      {nullptr, nullptr, nullptr, "flight.departure.location.label.noterminal", {"HBF"}},
      {"A", "3", nullptr, "flight.departure.location.label", {"3", "A", "HBF"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    Value view = card();
    // The step is replaced before the elements are first requested, because the list is kept from
    // then on. Each case has its own card for the same reason.
    view.send("leg").send("setDeparture:", step(k.name, "HBF", "UTC", k.terminal, k.gate, 0));
    EXPECT_EQ(labelsOf(view.send("accessibilityElements"))[2], fmt(k.key, k.args));
  }
}

TEST_F(AirtripTest, StatusDurationAndCancelledForms) {
  Value view = card(6);
  // A blank title drops the status element, so the later indexes in this test are one lower than
  // in the full card: the departure schedule is at 4 instead of 5.
  label(view, "labelStatusTitle").send("setText:", "");
  label(view, "labelDurationComplete").send("setText:", "Landed");
  const auto labels = labelsOf(view.send("accessibilityElements"));
  ASSERT_EQ(labels.size(), 8u) << "no status element";
  const std::string depDate = AXDateStringForFormatWithTimeZone(makeDate(0), "EEEEMMMMdyyyyjjmma", "America/New_York");
  const std::string arrDate = AXDateStringForFormatWithTimeZone(makeDate(3600), "EEEEMMMMdyyyyjjmma", "Europe/Berlin");
  // The cancel form takes the date alone; neither the title nor the delay label appears in it.
  EXPECT_EQ(labels[4], fmt("flight.departure.schedule.cancel.label", {depDate}));
  EXPECT_EQ(labels[5], fmt("flight.arrival.schedule.cancel.label", {arrDate}));
  // The text on the card wins over the leg's 3900 seconds.
  EXPECT_EQ(labels[6], "Landed");
}

TEST_F(AirtripTest, WithoutLegOrButtonTheLabelsSpeak) {
  Value view = card();
  // Without a leg the place texts have to come from the labels on the card.
  view.send("setLeg:", Value());
  view.send("setFlightButton:", make("HJAirline"));  // not a view: absent
  label(view, "labelDepartureInfo2").send("removeFromSuperview");
  // Clearing the property is what makes the label absent for the plug-in; removing it from its
  // superview alone would leave it reachable by key.
  view.send("setLabelDepartureInfo2:", Value());
  const auto items = arrayItems(view.send("accessibilityElements"));
  // One fewer than the full card: the value set as the button is not a view and is left out.
  ASSERT_EQ(items.size(), 8u);
  const auto labels = labelsOf(makeArray(items));
  EXPECT_EQ(labels[2], "labelDepartureCity, labelDepartureCode, labelDepartureInfo1");
  EXPECT_EQ(labels[3], "labelArrivalCity, labelArrivalCode, labelArrivalInfo1, labelArrivalInfo2");
  // Three labels remain, from y 80 to 120 + 18 = 138, so the height is 58 and the missing one adds
  // nothing.
  EXPECT_EQ(items[2].send("accessibilityFrame").rectValue(), makeRect(10, 80, 100, 58));
}

TEST_F(AirtripTest, SetFlightCallsHostThenLoadsInformation) {
  Value view = card();
  Value other = make("HJFlight");
  view.send("setFlight:", other);
  // Shows that the category called the host's setter, since only that one stores the flight.
  EXPECT_TRUE(view.send("flight").isEqual(other));
  EXPECT_TRUE(manager().isInstalled("HJFlightInfoViewAccessibility"));
  for (const char* category : {"HJFlightViewAccessibility", "HJPlaneTrackerAnnotationViewAccessibility",
                               "HJLoadingViewAccessibility"})
    EXPECT_TRUE(manager().isInstalled(category)) << category;
  EXPECT_TRUE(manager().failures().empty());
}

TEST_F(AirtripTest, PlaneSaysProgressAndPlace) {
  Value view = plane(0.25);
  const std::string progress = fmt("flight.percent.complete", {AXFormatFloatWithPercentage(0.25f, 0)});
  EXPECT_TRUE(view.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(view.send("accessibilityLabel")), t("flight.location"));
  EXPECT_TRUE(view.send("accessibilityHint").isNil());
  // With no answer received yet, the value is the progress sentence with no separator after it.
  EXPECT_EQ(plainText(view.send("accessibilityValue")), progress) << "no place yet";
  EXPECT_TRUE(view.send("accessibilityTraits").unsignedValue() & vl::VLAccessibilityTraitUpdatesFrequently);

  view.send("setCoordinate:", ZRPoint{48.5, 11.25});
  // Even with nothing in flight, the request is queued and not started inside the setter.
  EXPECT_TRUE(sRequests.empty()) << "starts on the main queue";
  runMainQueue();
  ASSERT_EQ(sRequests.size(), 1u);
  // Confirms the mapping of the point: x arrives as the latitude and y as the longitude.
  EXPECT_EQ(sRequests[0].latitude, 48.5);
  EXPECT_EQ(sRequests[0].longitude, 11.25);
  answer(0, makeArray({placemark("Munich", "Bavaria", "Germany", nullptr, nullptr)}));
  EXPECT_EQ(plainText(view.send("accessibilityValue")),
            progress + ", " + fmt("flight.location.city.state.country", {"Munich", "Bavaria", "Germany"}));
  // A new place changes the value silently; no notification is posted for it.
  EXPECT_TRUE(events().notifications.empty());

  // A failure keeps the earlier place and is logged.
  platform::log::Capture capture;
  view.send("setCoordinate:", ZRPoint{49, 12});
  runMainQueue();
  ASSERT_EQ(sRequests.size(), 2u);
  // The error arrives without placemarks. The request started at all because the first answer had
  // brought the group back to zero.
  answer(1, Value(), Value("offline"));
  EXPECT_TRUE(capture.contains("could not reverse-geocode flight location: offline"));
  EXPECT_NE(plainText(view.send("accessibilityValue")).find("Munich"), std::string::npos);

  // Hiding the plane takes effect on the next question, as the flag is read each time.
  view.object()->setVariable("_showsPlane", false);
  EXPECT_FALSE(view.send("isAccessibilityElement").boolValue());
}

TEST_F(AirtripTest, PlaceTextByPlacemarkFields) {
  struct Case {
    Value placemarks;
    std::string expected;
  };
  // The cases follow the choice of wording: city and country without an area, ocean only, and a
  // city and area without a country, where inland water goes before the ocean. The last two have
  // no usable name and leave the place empty.
  const std::vector<Case> cases = {
      {makeArray({placemark("Lyon", nullptr, "France", nullptr, nullptr)}), fmt("flight.location.city.country", {"Lyon", "France"})},
      {makeArray({placemark(nullptr, nullptr, nullptr, nullptr, "Atlantic Ocean")}), fmt("flight.location.other", {"Atlantic Ocean"})},
      {makeArray({placemark("Nowhere", "Area", nullptr, "Lake Blue", "Ocean")}), fmt("flight.location.other", {"Lake Blue"})},
      {makeArray({placemark("Nowhere", nullptr, nullptr, nullptr, nullptr)}), ""},
      {makeArray({}), ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // A new plane for each case brings its own group and no earlier place, so one case cannot
    // affect the next. The request list is shared, which is why the count grows with i.
    Value view = plane(0);
    view.send("setCoordinate:", ZRPoint{1, 2});
    runMainQueue();
    ASSERT_EQ(sRequests.size(), i + 1);
    answer(i, cases[i].placemarks);
    EXPECT_EQ(plainText(view.send("_accessibilityNearbyLocationDescription")), cases[i].expected);
  }
}

TEST_F(AirtripTest, UpdatesWhileARequestIsInFlightWaitForIt) {
  Value view = plane(0.5);
  view.send("setCoordinate:", ZRPoint{1, 1});
  runMainQueue();
  ASSERT_EQ(sRequests.size(), 1u);
  // Three moves during one request. Each is held back with its own coordinate, and none replaces
  // another.
  for (double x : {2.0, 3.0, 4.0}) view.send("setCoordinate:", ZRPoint{x, x});
  runMainQueue();
  EXPECT_EQ(sRequests.size(), 1u) << "waits for the request in flight";
  answer(0, makeArray({}));
  // The answer only queues the held requests; they start on the next run of the main queue.
  EXPECT_EQ(sRequests.size(), 1u);
  runMainQueue();
  ASSERT_EQ(sRequests.size(), 4u) << "all three start without waiting for each other";
  // The held requests start in the order of the moves: entries 1, 2 and 3 ask for latitudes 2, 3
  // and 4.
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(sRequests[i].latitude, double(i + 1));
  EXPECT_TRUE(view.send("_accessibilityGeocodingGroup").isEqual(view.send("_accessibilityGeocodingGroup")));
  // Completions in any order; the last to succeed names the place.
  answer(3, makeArray({placemark(nullptr, nullptr, "Chile", nullptr, nullptr)}));
  // Peru answers an older coordinate than Chile does but arrives later, so it becomes the stored
  // place. The failure after it changes nothing.
  answer(1, makeArray({placemark(nullptr, nullptr, "Peru", nullptr, nullptr)}));
  answer(2, Value(), Value("failed"));
  EXPECT_EQ(plainText(view.send("_accessibilityNearbyLocationDescription")), fmt("flight.location.other", {"Peru"}));
  view.send("setCoordinate:", ZRPoint{5, 5});
  runMainQueue();
  // Three starts and three answers, one of them a failure, have brought the count back to zero, so
  // the new request starts without waiting.
  EXPECT_EQ(sRequests.size(), 5u) << "group empty again";
}

// A flight view of 320 x 480 with a map, an error and a loading view, and
// a scroll view of 200 points whose content holds the airline label.
struct FlightView {
  Value view, map, error, loading, scroll, airline, plane;
};

// Builds the view with the error and loading views hidden, the state in which the flight itself is
// shown.
FlightView flightView() {
  FlightView f;
  f.view = vl::makeView("HJFlightView", makeRect(0, 0, 320, 480));
  f.map = vl::makeView("VLView", makeRect(0, 0, 320, 100));
  f.error = vl::makeView("VLView", makeRect(0, 0, 320, 480));
  f.loading = vl::makeView("HJLoadingView", makeRect(0, 0, 320, 480));
  f.scroll = vl::makeView("VLScrollView", makeRect(0, 100, 320, 200));
  // At y 500 in a scroll view 200 high, the label starts out of sight, so bringing it into view
  // has to move the content.
  f.airline = vl::makeView("VLLabel", makeRect(10, 500, 100, 20));
  for (const Value& v : {f.map, f.error, f.loading, f.scroll}) vl::addSubview(f.view, v);
  vl::addSubview(f.scroll, f.airline);
  f.view.send("setMapView:", f.map);
  f.view.send("setErrorView:", f.error);
  f.view.send("setLoadingView:", f.loading);
  f.view.send("setLabelAirlineName:", f.airline);
  f.error.send("setHidden:", true);
  f.loading.send("setHidden:", true);
  return f;
}

TEST_F(AirtripTest, FlightViewExposesErrorThenLoadingView) {
  FlightView f = flightView();
  // Nil and not an empty list: an empty list would say that the view has no elements.
  EXPECT_TRUE(f.view.send("accessibilityElements").isNil()) << "default discovery";
  f.loading.send("setHidden:", false);
  EXPECT_EQ(arrayItems(f.view.send("accessibilityElements")), (std::vector<Value>{f.loading}));
  f.error.send("setHidden:", false);
  // The loading view is still visible at this point, so this checks that the error view takes
  // precedence.
  EXPECT_EQ(arrayItems(f.view.send("accessibilityElements")), (std::vector<Value>{f.error}));
  // The loading view is an element exactly while it is not visible.
  EXPECT_FALSE(f.loading.send("isAccessibilityElement").boolValue());
  f.loading.send("setHidden:", true);
  EXPECT_TRUE(f.loading.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(f.loading.send("accessibilityLabel").isNil());
}

TEST_F(AirtripTest, FlightViewLoadLabelsTheMapAndRefreshesThePlane) {
  FlightView f = flightView();
  Value planeView = plane(0.1);
  // Puts a request in flight first, to show that the refresh triggered below waits like any other
  // update.
  planeView.send("setCoordinate:", ZRPoint{3, 4});
  runMainQueue();
  ASSERT_EQ(sRequests.size(), 1u);
  // Set directly because the tracker is an instance variable of the host without a setter.
  f.view.object()->setVariable("_planeTracker", planeView);
  f.view.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(plainText(f.map.send("accessibilityLabel")), t("flight.tracking.map"));
  EXPECT_EQ(f.map.send("accessibilityContainerType").integerValue(), vl::VLAccessibilityContainerTypeSemanticGroup);
  runMainQueue();
  EXPECT_EQ(sRequests.size(), 1u) << "the first request is still in flight";
  answer(0, makeArray({}));
  runMainQueue();
  ASSERT_EQ(sRequests.size(), 2u) << "the refresh queued a request";
  // The plane has not moved, so the refresh asks for the same latitude as before.
  EXPECT_EQ(sRequests[1].latitude, 3.0);

  // Without a plane tracker the map is labelled all the same.
  FlightView g = flightView();
  g.view.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(plainText(g.map.send("accessibilityLabel")), t("flight.tracking.map"));
}

TEST_F(AirtripTest, ScrollsOnlyStoredChildrenIntoView) {
  FlightView f = flightView();
  Value element = alloc("VLAccessibilityElement").send("initWithAccessibilityContainer:", f.view);
  element.send("setAccessibilityFrame:", f.airline.send("accessibilityFrame"));
  // The frame is valid and a scroll view exists, so the refusal comes only from the missing list.
  EXPECT_FALSE(f.view.send("accessibilityScrollToVisibleWithChild:", element).boolValue()) << "not a stored child";
  _accessibilitySetRetainedValue(f.view, makeArray({element}), kVLAccessibilityStorageKeyChildren);
  EXPECT_TRUE(f.view.send("accessibilityScrollToVisibleWithChild:", element).boolValue());
  // The label covers content y 500 to 520. The smallest move that shows it in a height of 200 ends
  // at 520, so the offset is 520 - 200 = 320.
  EXPECT_EQ(f.scroll.send("contentOffset").pointValue(), (ZRPoint{0, 320}));

  // The label directly in the flight view: no scroll view, logged.
  platform::log::Capture capture;
  f.airline.send("removeFromSuperview");
  // The walk up from the label now meets the flight view first and finds no scroll view on the
  // way.
  vl::addSubview(f.view, f.airline);
  EXPECT_FALSE(f.view.send("accessibilityScrollToVisibleWithChild:", element).boolValue());
  EXPECT_TRUE(capture.contains("couldn't find the scroll view for HJFlightView!"));
  // The refused request has left the earlier offset as it was.
  EXPECT_EQ(f.scroll.send("contentOffset").pointValue(), (ZRPoint{0, 320}));
}

}  // namespace
