# The actors' readers: every cel decoder, and costumes as a whole (programs, cues and drawing).
qm_fuzz(actor_cels actor_cels_fuzz.cpp DEPS zorbo_actors)
qm_fuzz(actor_costume actor_costume_fuzz.cpp DEPS zorbo_actors fuzz_engine_fixture)
