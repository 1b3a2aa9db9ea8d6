# The interpreter: arbitrary byte code under an instruction budget.
qm_fuzz(script script_fuzz.cpp DEPS zorbo_script fuzz_engine_fixture)
