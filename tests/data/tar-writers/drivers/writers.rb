# Ruby's tar writers over a tree: ruby writers.rb MODE ROOT OUT
# MODE:
#   gem      Gem::Package::TarWriter: mkdir, add_file_simple, add_symlink for
#            each path (sorted); it has no hard links and stores no owners;
#   minitar  Minitar.pack of "usr" (ruby-minitar), run in ROOT.
mode, root, out = ARGV
case mode
when 'gem'
  require 'rubygems/package'
  walk = lambda do |rel, list|
    list << rel
    full = File.join(root, rel)
    if File.directory?(full) && !File.symlink?(full)
      Dir.children(full).sort.each { |name| walk.call("#{rel}/#{name}", list) }
    end
    list
  end
  File.open(out, 'wb') do |io|
    Gem::Package::TarWriter.new(io) do |tar|
      walk.call('usr', []).each do |rel|
        full = File.join(root, rel)
        st = File.lstat(full)
        mode_bits = st.mode & 0o7777
        if st.symlink?
          tar.add_symlink(rel, File.readlink(full), mode_bits)
        elsif st.directory?
          tar.mkdir(rel, mode_bits)
        else
          data = File.binread(full)
          tar.add_file_simple(rel, mode_bits, data.bytesize) { |f| f.write(data) }
        end
      end
    end
  end
when 'minitar'
  require 'minitar'
  File.open(out, 'wb') do |io|
    Dir.chdir(root) { Minitar.pack('usr', io) }
  end
else
  abort "unknown mode #{mode}"
end
