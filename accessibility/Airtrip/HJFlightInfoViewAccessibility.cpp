// The flight card as a short list of composed elements, each covering the
// union of the labels it stands for. Built on the first request and kept on
// the card under the children key. Main thread.
#include "accessibility/Airtrip/Airtrip.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ax;

// a when b is empty, b when a is empty, else the smallest rectangle holding both.
ZRRect UnionExcludingEmptyRects(const ZRRect& a, const ZRRect& b) {
  // An empty frame is skipped because its origin would still stretch the union. With (10, 0, 0, 0)
  // and (10, 20, 100, 18) the answer is the second rectangle, not one that starts at y 0.
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return unionRect(a, b);
}

// A missing view yields an empty rectangle, which the union then skips, so callers may pass nil
// labels.
ZRRect frameOf(const Value& view) { return view.isNil() ? ZRRect{} : view.send("accessibilityFrame").rectValue(); }

// union(f1, union(f2, ... fn)), nesting from the right.
ZRRect unionOfFrames(const std::vector<Value>& views) {
  // Stays empty when there are no views. An empty frame in the last place is replaced by the next
  // one that has an area.
  ZRRect result;
  for (auto it = views.rbegin(); it != views.rend(); ++it)
    result = it == views.rbegin() ? frameOf(*it) : UnionExcludingEmptyRects(frameOf(*it), result);
  return result;
}

// A value that is not a VLLabel comes back as nil, so the callers treat a wrong type and an absent
// label alike.
Value label(const Value& card, std::string_view key) {
  return __VLAccessibilityCastAsClass("VLLabel", card.safeValueForKey(key));
}

// Absent labels stay in the result as nil, one entry for each key. Code that joins texts has to
// drop them, while the frame code copes with them.
std::vector<Value> labels(const Value& card, std::initializer_list<std::string_view> keys) {
  std::vector<Value> out;
  for (std::string_view key : keys) out.push_back(label(card, key));
  return out;
}

Value textOf(const Value& label) { return label.isNil() ? Value() : label.safeStringForKey("text"); }
// Both nil and "" count as no text, so a gate that is unset and a gate that is blank choose the
// same wording.
bool hasText(const Value& text) { return !text.isEmptyString(); }

// An element of the card whose frame is the union of the given labels (owned).
Value element(const Value& card, const Value& labelText, uint64_t traits, const Value& hint, std::vector<Value> views) {
  Value e = alloc("VLAccessibilityFrameRecalculatingElement").send("initWithAccessibilityContainer:", card);
  e.send("setAccessibilityLabel:", labelText);
  e.send("setAccessibilityTraits:", traits);
  if (!hint.isNil()) e.send("setAccessibilityHint:", hint);
  // The block takes over the list of labels, so the set of labels is fixed when the element is
  // made, while their frames are read anew on each call.
  e.send("setCalculateFrame:", makeBlock([views = std::move(views)](const Args&) -> Value { return unionOfFrames(views); }));
  return e;
}

// The keys for one end of the flight, so that the location and schedule code serves both ends. The
// step string is used twice: as the key of the leg's property and as a part of the localization
// keys.
struct Side {
  const char* step;  // "departure" or "arrival"
  std::string_view city, code, info1, info2;
  std::string_view title, date, delay;
};
const Side kDeparture{"departure", "labelDepartureCity", "labelDepartureCode", "labelDepartureInfo1",
                      "labelDepartureInfo2", "labelDepartureTitle", "labelDepartureDate", "labelDepartureDelay"};
const Side kArrival{"arrival", "labelArrivalCity", "labelArrivalCode", "labelArrivalInfo1",
                    "labelArrivalInfo2", "labelArrivalTitle", "labelArrivalDate", "labelArrivalDelay"};

// Composes the place text from the leg's data, or from the labels on the card when there is no
// leg.
Value locationLabel(const Value& card, const Value& leg, const Side& side) {
  if (leg.isNil()) {
    std::vector<Value> present;
    // Nil labels are filtered out before joining. If only the second info label is missing, the
    // text is city, code and first info.
    for (const Value& v : labels(card, {side.city, side.code, side.info1, side.info2}))
      if (!v.isNil()) present.push_back(v);
    return VLAXLabelForElements(makeArray(present));
  }
  const Value step = leg.safeValueForKey(side.step);
  const Value airport = step.safeValueForKey("airport");
  Value place = airport.safeStringForKey("name");
  // Only a nil name falls back to the code: an airport without a name but with the code LKS is
  // read as "LKS".
  if (place.isNil()) place = airport.safeStringForKey("IATACode");
  const Value terminal = step.safeStringForKey("terminal");
  const Value gate = step.safeStringForKey("gate");
  const std::string base = std::string("flight.") + side.step + ".location.label";
  // The order of the arguments is part of the contract with the string table: gate first, then
  // terminal, then place. Gate 12 in terminal B is passed as 12, B. Each shorter form has its own
  // key because it takes fewer arguments.
  if (hasText(terminal) && hasText(gate)) return airtrip::localizedFormat(base, {gate, terminal, place});
  if (hasText(terminal)) return airtrip::localizedFormat(base + ".nogate", {terminal, place});
  if (hasText(gate)) return airtrip::localizedFormat(base + ".noterminal.gate", {gate, place});
  return airtrip::localizedFormat(base + ".noterminal", {place});
}

Value scheduleLabel(const Value& card, const Value& leg, const Side& side) {
  const Value step = leg.safeValueForKey(side.step);
  Value zone = step.safeValueForKey("airport").safeValueForKey("timeZone");
  // The formatter needs the zone as a string. A zone that is already a string is used as it is,
  // and a zone object is reduced to its name.
  if (!zone.isNil() && !zone.isString()) zone = zone.safeStringForKey("name");
  // The time is written in the zone of this end's airport, so departure and arrival can use
  // different zones.
  const Value date(AXDateStringForFormatWithTimeZone(step.safeValueForKey("time").safeValueForKey("date"),
                                                     "EEEEMMMMdyyyyjjmma", zone.stringOr()));
  const std::string base = std::string("flight.") + side.step + ".schedule";
  // Status 6 selects the cancel wording, which takes only the date; the title and the delay are
  // then left out. The leg is tested first so that a missing leg takes the ordinary form.
  if (!leg.isNil() && leg.safeIntegerForKey("status") == 6) return airtrip::localizedFormat(base + ".cancel.label", {date});
  const Value sentence = airtrip::localizedFormat(base + ".label", {textOf(label(card, side.title)), date});
  // The delay follows the sentence as a separate part, and a nil delay adds nothing.
  return __VLAXStringForVariables({sentence, textOf(label(card, side.delay))});
}

// The order of the pushes is the reading order: code, status, departure place, flight button,
// arrival place, both schedules, duration and baggage claim. That is nine entries when all are
// present. The status and the button can be absent, which moves the later entries up, so nothing
// should rely on a fixed index.
Value buildElements(const Value& card) {
  using namespace vl;
  const Value flight = __VLAccessibilityCastAsClass("HJFlight", card.safeValueForKey("flight"));
  const Value leg = __VLAccessibilityCastAsClass("HJFlightLeg", card.safeValueForKey("leg"));
  std::vector<Value> list;

  // Flight code: the frame looks both labels up afresh and does not keep the card.
  {
    // The empty label list is only a placeholder here, since the frame block is replaced just
    // below.
    Value e = element(card,
                      airtrip::localizedFormat("flight.code.label", {flight.safeValueForKey("airline").safeStringForKey("name"),
                                                                     flight.safeStringForKey("flightCode")}),
                      VLAccessibilityTraitStaticText, {}, {});
    // The card keeps the list, the list keeps this element and the element keeps its block. A
    // strong reference to the card in the block would close that ring and keep the card alive.
    WeakRef weakCard = card.object();
    e.send("setCalculateFrame:", makeBlock([weakCard](const Args&) -> Value {
             const Value c(weakCard.lock());
             // An element can outlive its card; it then reports an empty frame.
             if (c.isNil()) return ZRRect{};
             return UnionExcludingEmptyRects(frameOf(label(c, "labelAirlineName")), frameOf(label(c, "labelFlightCode")));
           }));
    list.push_back(e);
  }
  // The title alone decides whether the status is read. A status value under an empty title gives
  // no element.
  if (hasText(textOf(label(card, "labelStatusTitle")))) {
    list.push_back(element(card, card.send("_accessibilityStringForLabelKeyValues:", "labelStatusTitle, labelStatus"),
                           VLAccessibilityTraitStaticText, {}, labels(card, {"labelStatus", "labelStatusTitle"})));
  }
  list.push_back(element(card, locationLabel(card, leg, kDeparture), VLAccessibilityTraitButton,
                         airtrip::localized("flight.departure.location.hint"),
                         labels(card, {kDeparture.city, kDeparture.code, kDeparture.info1, kDeparture.info2})));
  // The host's own button goes into the list, not a composed element, so it keeps its own frame
  // and action. A value that is not a view is treated as no button.
  if (Value button = __VLAccessibilityCastAsClass("VLView", card.safeValueForKey("flightButton")); !button.isNil()) {
    button.send("setAccessibilityLabel:", airtrip::localized("flight.overview.label"));
    button.send("setAccessibilityHint:", airtrip::localized("flight.overview.hint"));
    list.push_back(button);
  }
  list.push_back(element(card, locationLabel(card, leg, kArrival), VLAccessibilityTraitButton,
                         airtrip::localized("flight.arrival.location.hint"),
                         labels(card, {kArrival.city, kArrival.code, kArrival.info1, kArrival.info2})));
  for (const Side* side : {&kDeparture, &kArrival})
    list.push_back(element(card, scheduleLabel(card, leg, *side), VLAccessibilityTraitStaticText, {},
                           labels(card, {side->title, side->date, side->delay})));

  Value duration = textOf(label(card, "labelDurationComplete"));
  // The text shown on the card is preferred, and only a nil text leads to the computed form. A leg
  // of 3900 seconds is then read as a duration of 65 minutes.
  if (duration.isNil()) {
    const double seconds = card.safeValueForKey("leg").safeTimeIntervalForKey("duration");
    duration = airtrip::localizedFormat("flight.duration.label", {Value(AXDurationStringForDuration(seconds))});
  }
  list.push_back(element(card, duration, VLAccessibilityTraitStaticText, {},
                         labels(card, {"labelDurationTitle", "labelDurationValue", "labelDurationComplete"})));

  const Value claimTitle = label(card, "labelBaggageClaimTitle");
  const Value claimValue = label(card, "labelBaggageClaimValue");
  // The labels themselves are passed, not their texts, and the helper joins what they say: title
  // first, then value.
  list.push_back(element(card, __VLAXStringForVariables({claimTitle, claimValue}), VLAccessibilityTraitStaticText, {},
                         {claimTitle, claimValue}));
  return makeArray(std::move(list));
}

AX_PLUGIN_CLASSES(registerFlightInfoView) {
  SafeCategoryBuilder("HJFlightInfoViewAccessibility", "HJFlightInfoView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("HJFlightInfoView", "leg", {"object", nullptr});
        m.validateClassHasInstanceMethod("HJFlightLeg", "duration", {"double", nullptr});
        m.validateClassHasInstanceMethod("HJFlightInfoView", "flightButton", {"object", nullptr});
        m.validateClassHasInstanceMethod("HJFlightInfoView", "flight", {"object", nullptr});
        m.validateClassHasInstanceMethod("HJFlightInfoView", "leg", {"object", nullptr});
        // These are the keys the code above reads by string, which the compiler cannot check. A
        // label added to the elements belongs in this list too, so that validation covers it.
        for (const char* name :
             {"labelAirlineName", "labelFlightCode", "labelStatusTitle", "labelStatus", "labelDepartureCity",
              "labelDepartureCode", "labelDepartureInfo1", "labelDepartureInfo2", "labelArrivalCity", "labelArrivalCode",
              "labelArrivalInfo1", "labelArrivalInfo2", "labelDepartureTitle", "labelDepartureDate",
              "labelDepartureDelay", "labelArrivalTitle", "labelArrivalDate", "labelArrivalDelay", "labelDurationTitle",
              "labelDurationValue", "labelDurationComplete", "labelBaggageClaimTitle", "labelBaggageClaimValue"})
          m.validateClassHasInstanceMethod("HJFlightInfoView", name, {"object", nullptr});
      })
      .method("setFlight:", "void(object)", [](Call& c) -> Value {
        // The host stores the new flight first, so the loading that follows sees it.
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        Value list = _accessibilityValueForKey(c.self(), kVLAccessibilityStorageKeyChildren);
        // Returning the stored list keeps the identity of the elements between requests; building
        // new ones each time would give the caller different objects for the same content.
        if (!list.isNil()) return list;
        list = buildElements(c.self());
        _accessibilitySetRetainedValue(c.self(), list, kVLAccessibilityStorageKeyChildren);
        return list;
      });
}

}  // namespace
