/*
 * Builds, prints, stores and compares errors that form a chain through fUnderlying. description()
 * walks the chain in a loop with a depth limit, while toValue(), fromValue() and the comparison
 * recurse over its full length.
 */
#include "consentd/Nodwell/KJError.h"

#include "consentd/Nodwell/KJDescription.h"

namespace consentd {

// A class cannot hold a member of its own type, so the underlying error moves to the heap. It is
// const, which lets copies of an error share it.
KJError::KJError(int64_t code, std::string title, std::string message,
                 std::optional<KJError> underlying, std::string domain)
    : fCode(code),
      fTitle(std::move(title)),
      fMessage(std::move(message)),
      fDomain(std::move(domain)),
      fUnderlying(underlying ? std::make_shared<const KJError>(std::move(*underlying)) : nullptr) {}

// Errors may carry a peer's or the server's texts, and chains of them: the
// log form shows each text by its beginning and at most a few levels.
std::string KJError::description() const {
  std::string text;
  int depth = 0;
  for (const KJError* error = this; error; error = error->fUnderlying.get(), ++depth) {
    if (depth > 0) text += " (underlying: ";
    // Four errors are printed in full and a fifth becomes "...". The break skips the loop's own
    // increment, so depth is raised by hand to count the parenthesis just opened.
    if (depth == 4) {
      text += "...";
      ++depth;
      break;
    }
    text += kjLogText(error->fDomain) + " " + std::to_string(error->fCode) + ": " + kjLogText(error->fTitle) + ": " +
            kjLogText(error->fMessage);
  }
  // Each error after the first opened one parenthesis: a chain of two ends with depth 2 and gets
  // one, a cut chain ends with depth 5 and gets four.
  text += std::string(static_cast<size_t>(depth - 1), ')');
  return text;
}

platform::Value KJError::toValue() const {
  platform::Dictionary dictionary{{"domain", fDomain}, {"code", fCode}, {"title", fTitle},
                                  {"message", fMessage}};
  if (fUnderlying) dictionary.set("underlying", fUnderlying->toValue());
  return platform::Value(std::move(dictionary));
}

std::optional<KJError> KJError::fromValue(const platform::Value& value) {
  const platform::Value* code = value.find("code");
  const platform::Value* domain = value.find("domain");
  if (!code || !code->isNumber() || !domain || !domain->isString()) return std::nullopt;
  std::optional<KJError> underlying;
  // An inner dictionary without a usable code or domain is dropped, and the outer error is still
  // returned.
  if (const platform::Value* inner = value.find("underlying")) underlying = fromValue(*inner);
  return KJError(code->int64Value(), value["title"].stringValue(), value["message"].stringValue(),
                 std::move(underlying), domain->stringValue());
}

bool KJError::operator==(const KJError& other) const {
  if (fCode != other.fCode || fTitle != other.fTitle || fMessage != other.fMessage ||
      fDomain != other.fDomain)
    return false;
  // With an underlying error missing on either side, the two are equal only if it is missing on
  // both.
  if (!fUnderlying || !other.fUnderlying) return !fUnderlying && !other.fUnderlying;
  return *fUnderlying == *other.fUnderlying;
}

}  // namespace consentd
