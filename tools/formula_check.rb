# Runs the Homebrew formula's `test do` block outside Homebrew, with the few parts of its language
# that the block uses, against a packaged program: make test-release's check that the formula's
# test passes, where ruby is installed.
#   ruby tools/formula_check.rb FORMULA.rb BIN_FOLDER SCRATCH_FOLDER
require "fileutils"
require "minitest"
require "pathname"

formula, binFolder, scratch = ARGV
FileUtils.mkdir_p(scratch)
Dir.chdir(scratch)

# What the block calls of Homebrew's Formula: its folders, shell_output and the assertions.
class Formula
  include Minitest::Assertions
  attr_accessor :assertions

  class << self
    attr_accessor :bin_folder

    def test(&block)
      define_method(:run_test, &block)
    end

    # The formula's description of itself and how it installs are Homebrew's to read.
    def method_missing(*) = nil
    def respond_to_missing?(*) = true
  end

  def initialize
    @assertions = 0
  end

  def testpath = Pathname.new(Dir.pwd)
  def bin = Pathname.new(Formula.bin_folder)

  def shell_output(command)
    output = `#{command}`
    raise "#{command} ended with #{$?.exitstatus}" unless $?.success?

    output
  end
end

Formula.bin_folder = File.expand_path(binFolder)
load File.expand_path(formula)
Object.const_get(:Loopmix).new.run_test
puts "ok: the formula's test passes with #{Formula.bin_folder}/loopmix"
