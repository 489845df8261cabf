#ifndef TALLY_LIGHT_SWEEP_H
#define TALLY_LIGHT_SWEEP_H

// Sanitizer and unoptimised builds run the sweeps on a lighter grid; the normal build runs all.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
#define TALLY_LIGHT_SWEEP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer) || __has_feature(thread_sanitizer)
#define TALLY_LIGHT_SWEEP 1
#endif
#endif

#endif
