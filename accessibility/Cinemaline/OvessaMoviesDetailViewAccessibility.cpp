// A film's detail view: the trailer button's label, the reviews button's
// hint and the runtime in words, applied on each accessibility load and
// once when the view is made. Main thread.
#include "accessibility/Cinemaline/Cinemaline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace ax;

// The text's pieces between white-space characters (empty pieces kept).
std::vector<std::string> splitAtWhiteSpace(const std::string& text) {
  // Starting with one empty piece keeps pieces.back() valid from the first character and means the
  // result is never empty. "2h 15m" gives "2h" and "15m"; two spaces between them would add an
  // empty piece in the middle.
  std::vector<std::string> pieces{std::string()};
  int32_t i = 0;
  const int32_t length = static_cast<int32_t>(text.size());
  while (i < length) {
    const int32_t start = i;
    UChar32 ch;
    // Moves i past one whole UTF-8 character and makes ch negative for malformed bytes, which are
    // then copied into the piece unchanged.
    U8_NEXT(text.data(), i, length, ch);
    if (ch >= 0 && u_isUWhiteSpace(ch)) pieces.emplace_back();
    else pieces.back().append(text, start, i - start);
  }
  return pieces;
}

// The piece without letters at either end ("2h" is "2").
std::string trimLetters(const std::string& piece) {
  int32_t begin = 0;
  int32_t end = static_cast<int32_t>(piece.size());
  while (begin < end) {
    // The step is tried on a copy, so begin moves only once the character is known to be a letter.
    int32_t next = begin;
    UChar32 ch;
    U8_NEXT(piece.data(), next, end, ch);
    if (ch < 0 || !u_isalpha(ch)) break;
    begin = next;
  }
  // The same walk from the other end, bounded by begin so the two cannot cross. A piece made of
  // letters alone, such as "min", has already been used up and comes out empty.
  while (end > begin) {
    int32_t previous = end;
    UChar32 ch;
    U8_PREV(piece.data(), begin, previous, ch);
    if (ch < 0 || !u_isalpha(ch)) break;
    end = previous;
  }
  return piece.substr(begin, end - begin);
}

// strtoll reads the leading digits and ignores what follows them; a text with no number at its
// start gives 0, and one out of range gives the nearest limit.
int64_t integerValueOf(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

void loadInformation(const Value& view) {
  // These two lookups use the plain getter names, and the runtime label below is reached through
  // instance variables; the validations check each in that same form.
  view.safeValueForKey("watchTrailerButton").send("setAccessibilityLabel:", cinemaline::localized("movie.trailer.label"));
  view.safeValueForKey("reviewsButton").send("setAccessibilityHint:", cinemaline::localized("movie.rating.freshness.hint"));
  const Value runtimeLabel = view.safeValueForKeyPath("_movieInfoView._runtimeValueLabel");
  const std::vector<std::string> pieces = splitAtWhiteSpace(runtimeLabel.safeStringForKey("text").stringOr());
  std::string hours;
  std::string minutes;
  if (pieces.size() >= 2) {
    // The first piece is taken as hours and the second as minutes: "2h 15m" becomes "2" and "15",
    // then the numbers 2 and 15 for the two formats.
    hours = trimLetters(pieces[0]);
    minutes = trimLetters(pieces[1]);
  }
  // Only the accessibility label is set; the text on screen stays as it is, so a later load can
  // parse it again.
  runtimeLabel.send("setAccessibilityLabel:",
                    __VLAXStringForVariables({cinemaline::localizedFormat("hour.label", {integerValueOf(hours)}),
                                              cinemaline::localizedFormat("minute.label", {integerValueOf(minutes)})}));
}

AX_PLUGIN_CLASSES(registerDetailView) {
  SafeCategoryBuilder("OvessaMoviesDetailViewAccessibility", "OvessaMoviesDetailView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("OvessaMoviesDetailView", "watchTrailerButton", {"object", nullptr});
        m.validateClassHasInstanceMethod("OvessaMoviesDetailView", "reviewsButton", {"object", nullptr});
        m.validateClassHasInstanceVariable("OvessaMoviesDetailView", "_movieInfoView", "OvessaMoviesMovieInfoView");
        m.validateClassHasInstanceVariable("OvessaMoviesMovieInfoView", "_runtimeValueLabel", "VLLabel");
        m.validateClassHasInstanceMethod("VLLabel", "text", {"object", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()",
              [](Call& c) -> Value {
                // The host's load goes first so that the labels and the hint set afterwards are
                // the ones that stay.
                c.super();
                loadInformation(c.self());
                return {};
              })
      .method("initWithFrame:movieDetailSnippet:", "object(struct ZRRect, object)", [](Call& c) -> Value {
        // An initializer may return another object than the one it was sent to, so the returned
        // view is used from here on. Its subviews have to be made by super before the load can
        // label them.
        const Value view = c.super();
        view.send("_accessibilityLoadAccessibilityInformation");
        return view;
      });
}

}  // namespace
