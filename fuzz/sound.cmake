# The sound readers: sound resources, the speech file and the music file.
qm_fuzz(sound_resource sound_resource_fuzz.cpp DEPS zorbo_sound fuzz_engine_fixture)
qm_fuzz(sound_speech sound_speech_fuzz.cpp DEPS zorbo_sound fuzz_engine_fixture)
qm_fuzz(sound_music sound_music_fuzz.cpp DEPS zorbo_sound fuzz_engine_fixture)
