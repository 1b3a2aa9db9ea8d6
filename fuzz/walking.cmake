# Walking's readers: walk box data and box matrices, with the paths walks take through them, and aux
# frame blocks painted into the room view.
qm_fuzz(walking_boxes walking_boxes_fuzz.cpp DEPS zorbo_shell zorbo_actors)
qm_fuzz(walking_aux_frames walking_aux_frames_fuzz.cpp DEPS zorbo_shell zorbo_actors)
