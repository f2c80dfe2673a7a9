-- QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
-- Run by ardour7-lua for ArdourSessionTests: one phase per process, so the reload happens
-- in a fresh process as a user's next session would.
--   QB4T7_PHASE=create  a session with a mono and a stereo track, each a sine generator
--                       into QB4T7; reads the controls, measures the output and reads the
--                       plug-in's meters, sets Input and Deep, does both again and saves
--   QB4T7_PHASE=reload  loads that session, reads the controls, measures and reads the
--                       meters again
-- Every reading is printed as one line the test parses:
--   control <track> <index> <value>
--   level <track> <label> <dBFS>
--   meter <track> <label> <port index> <output port: true/false> <port name, _ for spaces> <value>

local dir = os.getenv ("QB4T7_SESSION_DIR")
local phase = os.getenv ("QB4T7_PHASE")
local monoUri = os.getenv ("QB4T7_MONO_URI")
local stereoUri = os.getenv ("QB4T7_STEREO_URI")
local settle = 2000000 -- microseconds of audio before a level is read

local tracks = {
	{ name = "mono", channels = 1, uri = monoUri },
	{ name = "stereo", channels = 2, uri = stereoUri },
}

local function fail (message)
	print ("error " .. message)
	os.exit (1)
end

local function readControls (track, plugin)
	for i = 0, 8 do
		local value = ARDOUR.LuaAPI.get_processor_param (plugin, i, true)
		print (string.format ("control %s %d %.6f", track.name, i, value))
	end
end

local function readLevel (track, route, label)
	ARDOUR.LuaAPI.usleep (settle)
	for channel = 0, track.channels - 1 do
		local level = route:peak_meter ():meter_level (channel, ARDOUR.MeterType.MeterPeak)
		print (string.format ("level %s %s%d %.6f", track.name, label, channel, level))
	end
end

-- The plug-in's meter ports, as Ardour's generic view shows them: Ardour counts control
-- ports in port order, so after the nine controls come the two meters, whatever their index.
local function readMeters (track, plugin, label)
	local lv2 = plugin:to_insert ():plugin (0)
	for control = 9, 10 do
		local port = lv2:nth_parameter (control, true)
		local value = ARDOUR.LuaAPI.get_processor_param (plugin, control, true)
		local name = lv2:parameter_label (port):gsub (" ", "_")
		print (string.format ("meter %s %s %d %s %s %.6f", track.name, label, port,
			tostring (lv2:parameter_is_output (port)), name, value))
	end
end

AudioEngine:set_backend ("None (Dummy)", "", "")
if AudioEngine:start (false) ~= 0 then fail ("the Dummy audio backend did not start") end

if phase == "create" then
	local session = create_session (dir, "qb4t7", 48000)
	if not session then fail ("no session") end

	for _, track in ipairs (tracks) do
		local list = session:new_audio_track (track.channels, 2, nil, 1, track.name,
			ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
		local route = list:front ()
		local generator = ARDOUR.LuaAPI.new_luaproc (session, "SinGen")
		if generator:isnil () then fail ("no sine generator") end
		route:add_processor_by_index (generator, 0, nil, true)

		local plugin = ARDOUR.LuaAPI.new_plugin (session, track.uri, ARDOUR.PluginType.LV2, "")
		if plugin:isnil () then fail ("no plug-in " .. track.uri) end
		if route:add_processor_by_index (plugin, 1, nil, true) ~= 0 then fail ("the plug-in did not fit " .. track.name) end

		readControls (track, plugin)
		readLevel (track, route, "defaults")
		readMeters (track, plugin, "defaults")

		ARDOUR.LuaAPI.set_processor_param (plugin, 0, 10.0) -- Input +10 dB
		ARDOUR.LuaAPI.set_processor_param (plugin, 2, 1.0)  -- Deep on
		readLevel (track, route, "set")
		readMeters (track, plugin, "set")
	end

	session:save_state ("", false, false, false, false, false)
	close_session ()
elseif phase == "reload" then
	local session = load_session (dir, "qb4t7")
	if not session then fail ("the saved session did not load") end

	for _, track in ipairs (tracks) do
		local route = session:route_by_name (track.name)
		if route:isnil () then fail ("no track " .. track.name) end
		local plugin = route:nth_plugin (1)
		if plugin:isnil () then fail ("no plug-in on " .. track.name) end

		readControls (track, plugin)
		readLevel (track, route, "set")
		readMeters (track, plugin, "set")
	end

	close_session ()
else
	fail ("QB4T7_PHASE must be create or reload")
end
