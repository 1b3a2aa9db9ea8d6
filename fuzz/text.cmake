# Text: charset blocks drawn glyph by glyph, and messages with escapes through the printer.
qm_fuzz(text_charset text_charset_fuzz.cpp DEPS zorbo_text)
qm_fuzz(text_message text_message_fuzz.cpp DEPS zorbo_script zorbo_text fuzz_engine_fixture rkwriters)
