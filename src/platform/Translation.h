#pragma once

// Translated text for the core, through libintl (part of the C library): the core stays free of
// GLib. The host binds the domain to its locale folder at start (linux/services/Translations).
//
//   _("text")                  the text in the user's language, or the text itself
//   N_("text")                 marks a text for translation where it is stored, not shown
//   P_("one", "many", count)   the plural form that fits the count
//
// Text the system must keep exactly (preference keys, analytics event names, remote keys, log
// lines) is never passed through these.

#include <libintl.h>

namespace quorvilander {

inline constexpr const char* translationDomain = "quorvilander";

}  // namespace quorvilander

#ifndef _
#define _(text) ::dgettext(::quorvilander::translationDomain, text)
#endif
#ifndef N_
#define N_(text) text
#endif
#define P_(singular, plural, count) \
    ::dngettext(::quorvilander::translationDomain, singular, plural, static_cast<unsigned long>(count))
