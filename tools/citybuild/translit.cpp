#include "translit.h"

#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

#include "map/model/cp1251.h"

namespace urbis::citybuild {

namespace {

// Letters of Cyrillic alphabets that the code page lacks, by their nearest
// Russian ones, small and capital: a Kazakh or Tatar name stays readable in
// Cyrillic. The Kazakh letters come first; і becomes и although the code page
// has і, since a Russian reader takes the Kazakh one for и. Letters made of a
// Russian one and a mark (ӣ, ӯ, ӑ, ӧ) lose the mark in the next step.
const char16_t* const kNearestCyrillicRules =
    u"ә > а; Ә > А; қ > к; Қ > К; ө > о; Ө > О; ү > у; Ү > У; ұ > у; Ұ > У; "
    u"ғ > г; Ғ > Г; ң > н; Ң > Н; һ > х; Һ > Х; і > и; І > И; "
    // Tatar, Bashkir, Tajik, Chuvash, Kyrgyz, Mongolian, Azerbaijani
    u"җ > ж; Җ > Ж; ҡ > к; Ҡ > К; ҙ > з; Ҙ > З; ҫ > с; Ҫ > С; ҳ > х; Ҳ > Х; "
    u"ҷ > ч; Ҷ > Ч; ҹ > ч; Ҹ > Ч; ҝ > к; Ҝ > К; ӊ > н; Ӊ > Н; ӈ > н; Ӈ > Н; "
    u"ҥ > н; Ҥ > Н; ӹ > ы; Ӹ > Ы; "
    // letters of the old Russian spelling
    u"ѣ > е; Ѣ > Е; ѳ > ф; Ѳ > Ф; ѵ > и; Ѵ > И; ";

icu::UnicodeSet Cp1251Letters() {
    icu::UnicodeSet set;
    for (int byte = 0; byte < 256; ++byte) {
        const std::string utf8 = cp1251::ToUtf8(std::string(1, static_cast<char>(byte)));
        const UChar32 c = icu::UnicodeString::fromUTF8(utf8).char32At(0);
        if (c != 0xFFFD) set.add(c);
    }
    set.freeze();
    return set;
}

std::unique_ptr<icu::Transliterator> Make(const char* id, const icu::UnicodeSet* filter) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(icu::UnicodeString(id, -1, US_INV), UTRANS_FORWARD, where, status));
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU transliterator ") + id + ": " + u_errorName(status));
    if (filter) t->adoptFilter(filter->clone());
    return t;
}

// The steps, in their order. Each works only on what the code page still
// lacks, so that Cyrillic, Latin and the punctuation it has stay as they are.
class TNearest {
public:
    TNearest() : m_cp1251(Cp1251Letters()) {
        m_compose = Make("NFC", nullptr);

        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        m_cyrillicLetters.reset(icu::Transliterator::createFromRules(
            u"NearestCyrillic", icu::UnicodeString(kNearestCyrillicRules), UTRANS_FORWARD, where, status));
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("ICU rules for Cyrillic letters: ") + u_errorName(status));

        icu::UnicodeSet lacking;
        lacking.addAll(m_cp1251).complement();
        icu::UnicodeSet cyrillic(u"[:Cyrillic:]", status);
        cyrillic.retainAll(lacking);
        m_cyrillicMarks = Make("NFD; [:Mn:] Remove; NFC", &cyrillic);
        // Greek the way Greek names are written in Latin today (η, ι, υ as i),
        // every other script by its usual romanisation, then the accents off.
        m_latin = Make("Greek-Latin/UNGEGN; Any-Latin; Latin-ASCII", &lacking);
    }

    std::string Apply(std::string_view utf8) const {
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(
            icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
        m_compose->transliterate(text);
        m_cyrillicLetters->transliterate(text);
        m_cyrillicMarks->transliterate(text);
        m_latin->transliterate(text);
        // What no step could place (pictographs, unassigned letters) is dropped.
        icu::UnicodeString out;
        for (int32_t i = 0; i < text.length();) {
            const UChar32 c = text.char32At(i);
            if (m_cp1251.contains(c)) out.append(c);
            i += U16_LENGTH(c);
        }
        std::string result;
        out.toUTF8String(result);
        return result;
    }

private:
    icu::UnicodeSet m_cp1251;
    std::unique_ptr<icu::Transliterator> m_compose, m_cyrillicLetters, m_cyrillicMarks, m_latin;
};

}  // namespace

std::string Transliterate(std::string_view utf8) {
    // Transliterators keep state while they work: one set per thread.
    thread_local const TNearest nearest;
    return nearest.Apply(utf8);
}

}  // namespace urbis::citybuild
