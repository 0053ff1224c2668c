# Two entry points; each installs what is missing, configures and builds.
.PHONY: demo test build clean
demo:
	bash scripts/demo.sh $(ARGS)
test:
	bash scripts/test-all.sh
build:
	bash scripts/build.sh host
clean:
	rm -rf build
