# The objects' readers: room object blocks as room entry, drawing, lookups, flobjects and the
# inventory use them; verb pictures and verb fields as verbs are drawn, hit and highlighted.
qm_fuzz(objects_room objects_room_fuzz.cpp DEPS zorbo_objects fuzz_engine_fixture)
qm_fuzz(objects_verbs objects_verbs_fuzz.cpp DEPS zorbo_objects fuzz_engine_fixture)
