# The display's readers: every strip codec, the z-plane codec, and room images as a whole.
qm_fuzz(display_strip display_strip_fuzz.cpp DEPS zorbo_display)
qm_fuzz(display_zplane display_zplane_fuzz.cpp DEPS zorbo_display)
qm_fuzz(display_room_image display_room_image_fuzz.cpp DEPS zorbo_display)
qm_fuzz(display_room_loader display_room_loader_fuzz.cpp DEPS zorbo_display fuzz_engine_fixture)
