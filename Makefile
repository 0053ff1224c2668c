# The two entry points run the scripts, which need no make: each installs what is
# missing, configures and builds (see README.md).
.PHONY: demo test build clean
demo:
	bash scripts/demo.sh $(ARGS)
test:
	bash scripts/test-all.sh
build:
	bash scripts/build.sh host
clean:
	rm -rf build
