-- wrk script for bench/ranking_load.sh: every request is an update of one of the
-- records the script created before, sending its play time again (the server refuses a
-- time that grew faster than the clock, and these records are seconds old). Each connection stops after
-- its share of the request budget, so a run is bounded in requests as well as in time.
local ids = {}
local key = os.getenv("AME_RANKING_KEY")
local budget = tonumber(os.getenv("AME_BENCH_MAX_REQUESTS_PER_THREAD") or "1000000")
local sent = 0
local counter = 0

function init(args)
  local f = assert(io.open(os.getenv("AME_BENCH_IDS"), "r"))
  for line in f:lines() do
    if #line > 0 then ids[#ids + 1] = line end
  end
  f:close()
  counter = math.random(#ids)
end

function request()
  sent = sent + 1
  counter = counter + 1
  local id = ids[(counter % #ids) + 1]
  local body = '{"SoZikan":1}'
  return wrk.format("PUT", "/classes/Zikan/" .. id,
    { ["Content-Type"] = "application/json", ["X-Ame-Application-Key"] = key }, body)
end

function response(status, headers, body)
  if status ~= 200 then
    io.stderr:write("unexpected status " .. status .. "\n")
  end
  if sent >= budget then wrk.thread:stop() end
end
