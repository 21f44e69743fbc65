#include "host/line_filters/utf8_key_decoder.h"

#include <array>
#include <optional>

#include "pc/text/ascii.h"
#include "pc/text/cp437.h"

namespace pc {

namespace {

constexpr char kNoGlyphKey = '?';
constexpr std::uint8_t kFirstPrintable = ascii::kSpace;
constexpr std::uint8_t kContinuationFirst = 0x80;
constexpr std::uint8_t kContinuationLast = 0xBF;

// The lead bytes: how many continuation bytes follow, the payload bits of the lead, and the range
// of the first continuation byte.
struct LeadForm {
  std::uint8_t first, last;
  int continuations;
  std::uint8_t payloadMask;
  std::uint8_t secondLowest, secondHighest;
};
constexpr std::array<LeadForm, 8> kLeadForms = {{
    {0xC2, 0xDF, 1, 0x1F, 0x80, 0xBF},
    {0xE0, 0xE0, 2, 0x0F, 0xA0, 0xBF},  // below A0 would be overlong
    {0xE1, 0xEC, 2, 0x0F, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x0F, 0x80, 0x9F},  // A0 and up would be a surrogate
    {0xEE, 0xEF, 2, 0x0F, 0x80, 0xBF},
    {0xF0, 0xF0, 3, 0x07, 0x90, 0xBF},  // below 90 would be overlong
    {0xF1, 0xF3, 3, 0x07, 0x80, 0xBF},
    {0xF4, 0xF4, 3, 0x07, 0x80, 0x8F},  // 90 and up would be past U+10FFFF
}};

// The form a lead byte begins, or nothing for a byte that begins no character.
const LeadForm* FormOfLead(std::uint8_t byte) {
  for (const LeadForm& form : kLeadForms) {
    if (byte >= form.first && byte <= form.last) return &form;
  }
  return nullptr;  // C0, C1 and F5 to FF never begin a character; a stray continuation byte neither
}

}  // namespace

void Utf8KeyDecoder::Decode(std::string_view bytes, std::string& keys) {
  for (const char c : bytes) TakeByte(static_cast<std::uint8_t>(c), keys);
}

void Utf8KeyDecoder::TakeByte(std::uint8_t byte, std::string& keys) {
  if (remaining_ > 0) {
    if (byte >= lowest_ && byte <= highest_) {
      character_ = (character_ << 6) | (byte & 0x3F);
      lowest_ = kContinuationFirst;
      highest_ = kContinuationLast;
      if (--remaining_ == 0) Finish(keys);
      return;
    }
    remaining_ = 0;  // the sequence broke off: it is dropped, and this byte starts afresh
  }
  if (byte < kContinuationFirst) {
    // A UTF-8 terminal's Backspace key sends DEL; the door knows Backspace as BS, as the local
    // keyboard decodes it.
    keys += static_cast<char>(byte == ascii::kDelete ? ascii::kBackspace : byte);
    return;
  }
  StartSequence(byte);
}

void Utf8KeyDecoder::StartSequence(std::uint8_t lead) {
  const LeadForm* form = FormOfLead(lead);
  if (form == nullptr) return;
  character_ = lead & form->payloadMask;
  remaining_ = form->continuations;
  lowest_ = form->secondLowest;
  highest_ = form->secondHighest;
}

void Utf8KeyDecoder::Finish(std::string& keys) {
  const std::optional<std::uint8_t> code = UnicodeToCp437(character_);
  // The glyphs CP437 shows for control codes (a note for CR, an arrow for ESC) are typed as
  // characters, never as the control keys their codes are.
  const bool printable = code && *code >= kFirstPrintable && *code != ascii::kDelete;
  keys += printable ? static_cast<char>(*code) : kNoGlyphKey;
}

}  // namespace pc
